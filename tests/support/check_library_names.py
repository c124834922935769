#!/usr/bin/env python3
"""Checks that the source files of each library keep their names and settings
to themselves when a batch of them is compiled as one unit:
- no two files of a library declare the same name in an anonymous namespace
  or as static at namespace scope (one file would see, and might call, the
  other's), nor one file such a name that another defines as a function for
  all;
- no file has a using-directive or a using-declaration at namespace scope;
- each macro a file defines it also undefines, and each #pragma it sets it
  also takes back (between a push and its pop);
- no file declares a function of its own whose name a header that the files
  of its library include also declares, unless it is that very function (the
  same parameters): in a unit the file's function would take the calls that
  the files after it make to the header's. The compiler answers this, in one
  syntax check a library of every header its files include.
Prints each fault and fails then.
Usage: check_library_names.py --compiler <c++> [--compile-commands <file>]
       <top of the tree> <library folder>...
The compile commands (CMake's compile_commands.json) give each library's
include folders and definitions; a library they do not list gets
-std=c++17 -I<top of the tree>."""
import argparse
import functools
import json
import pathlib
import re
import shlex
import subprocess
import sys

KEYWORDS = {"const", "constexpr", "static", "inline", "extern", "unsigned", "signed", "volatile",
            "struct", "class", "union", "enum", "typename", "template", "operator", "noexcept",
            "override", "final", "return", "int", "char", "bool", "void", "long", "short",
            "float", "double", "auto", "thread_local", "mutable"}
# Words before a parenthesis that name no function.
NOT_NAMES = KEYWORDS | {"decltype", "sizeof", "alignof", "__declspec", "throw"}
# Words a declaration may carry that are no part of a function's type.
SPECIFIERS = r'\b(?:static|inline|constexpr|extern|friend|virtual|explicit|thread_local)\b|""'
# Pragmas that set nothing for the code after them: they name the file, speak
# or act on the statement that follows.
PRAGMAS_WITHOUT_STATE = r"once|message\b|GCC\s+(?:warning|error|unroll|ivdep)\b|omp\b|clang\s+loop\b"
# Pragmas whose settings a push keeps and its pop takes back: a pattern of the
# push, of the pop, and of a setting's reset where it has one.
PRAGMA_FAMILIES = {
    "pack": (r"pack\s*\(\s*push\b", r"pack\s*\(\s*pop\b", r"pack\s*\(\s*\)"),
    "diagnostic": (r"(?:GCC|clang)\s+diagnostic\s+push\b", r"(?:GCC|clang)\s+diagnostic\s+pop\b", None),
    "options": (r"GCC\s+push_options\b", r"GCC\s+pop_options\b", None),
    "visibility": (r"GCC\s+visibility\s+push\b", r"GCC\s+visibility\s+pop\b", None),
    "macro": (r"push_macro\b", r"pop_macro\b", None),
}
PRAGMA_LINE = r"^[ \t]*#[ \t]*pragma[ \t]+((?:[^\n\\]|\\.)*)"
PRAGMA_OPERATOR = r"\b_Pragma\s*\(\s*\"((?:[^\"\\]|\\.)*)\"\s*\)"
PRAGMA_SETTINGS = {"pack": r"pack\b", "diagnostic": r"(?:GCC|clang)\s+diagnostic\b",
                   "options": r"GCC\s+(?:optimize|target|reset_options)\b"}


def without_comments_and_literals(text, literals=False):
    """The text with comments blanked, and string and character literals too
    (their quotes kept) unless literals is set; line ends kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif (c == 'R' and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == '_'))
              and re.match(r'R"[^(\s"]{0,16}\(', text[i:i + 20])):
            m = re.match(r'R"([^(\s"]*)\(', text[i:i + 20])
            end = text.find(")" + m.group(1) + '"', i)
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append(text[i:j] if literals else '""' + re.sub(r"[^\n]", "", text[i:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1] if literals else c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def without_preprocessor(text):
    """The text with preprocessor lines (and their continuations) blanked."""
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        if lines[i].lstrip().startswith("#"):
            while lines[i].endswith("\\") and i + 1 < len(lines):
                lines[i] = ""
                i += 1
            lines[i] = ""
        i += 1
    return "\n".join(lines)


def balanced_end(text, i, opening, closing):
    """The index after the bracket that closes the one at text[i]."""
    depth = 0
    for j in range(i, len(text)):
        if text[j] == opening:
            depth += 1
        elif text[j] == closing:
            depth -= 1
            if depth == 0:
                return j + 1
    return len(text)


def without_template_heads(text):
    """The declaration without its leading template<...> heads, and whether
    it had one."""
    template = False
    while text.startswith("template"):
        template = True
        j = text.find("<")
        text = text[balanced_end(text, j, "<", ">"):].strip() if j >= 0 else ""
    return text, template


def declared_name(statement):
    """The name a declaration at namespace scope declares, or None."""
    text, _ = without_template_heads(statement.strip())
    m = re.match(r"(?:typedef\b.*\b(\w+)\s*$)|(?:using\s+(\w+)\s*=)|(?:(?:struct|class|union|enum(?:\s+class)?)\s+(\w+))",
                 text, re.S)
    if m:
        return next(g for g in m.groups() if g)
    head = re.split(r"=|\{", text, maxsplit=1)[0]
    m = re.search(r"(::\s*)?(\w+)\s*(?:\(|\[|$)", head)
    # A qualified name defines a member, declaring nothing new.
    if m and not m.group(1) and m.group(2) not in KEYWORDS:
        return m.group(2)
    return None


def function_parts(head):
    """The parts of a declaration of a function with an unqualified name:
    (name, return type, parameters, whether it is a template), the return
    type None where it cannot be written out; None for any other declaration."""
    text, template = without_template_heads(head.strip())
    if re.match(r"(?:typedef|using|friend|static_assert)\b", text):
        return None
    for word in ("__attribute__", "alignas", "[["):
        while word in text:
            i = text.index(word)
            if word == "[[":
                j = text.find("]]", i)
                j = len(text) if j < 0 else j + 2
            else:
                k = text.find("(", i)
                j = len(text) if k < 0 else balanced_end(text, k, "(", ")")
            text = text[:i] + " " + text[j:]
    depth = 0
    for m in re.finditer(r"\w+|::|->|[()<>]", text):
        token = m.group()
        if token in ("(", "<"):
            depth += 1
        elif token in (")", ">"):
            depth -= 1
        elif depth == 0 and re.match(r"\s*\(", text[m.end():]) and token not in NOT_NAMES:
            if token == "operator" or re.search(r"(?:::|~)\s*$", text[:m.start()]):
                return None
            before = re.sub(SPECIFIERS, " ", text[:m.start()]).strip()
            if not before or "=" in before:
                return None
            open_at = text.index("(", m.end())
            close_at = balanced_end(text, open_at, "(", ")")
            parameters = [re.split(r"=", p, maxsplit=1)[0].strip()
                          for p in split_top_level(text[open_at + 1:close_at - 1])]
            tail = text[close_at:]
            returned = re.search(r"->\s*(.*?)\s*(?:\boverride\b|\bfinal\b|$)", tail, re.S)
            if returned and before == "auto":
                before = returned.group(1)
            if re.search(r"\bauto\b|\(", before):
                before = None
            return token, before, ", ".join(p for p in parameters if p), template
    return None


def split_top_level(text):
    """The text split at the commas outside brackets."""
    parts, depth, start = [], 0, 0
    for i, c in enumerate(text):
        if c in "(<[{":
            depth += 1
        elif c in ")>]}":
            depth -= 1
        elif c == "," and depth == 0:
            parts.append(text[start:i])
            start = i + 1
    parts.append(text[start:])
    return parts


class Scan:
    """What a source file declares at namespace scope: names kept to itself,
    functions for all, using-directives and using-declarations, and every
    function with an unqualified name (namespaces, name, whether kept to
    itself, return type, parameters, whether a template)."""

    def __init__(self):
        self.names = set()
        self.shared = set()
        self.directive = False
        self.declarations = []
        self.functions = []


def scan(text):
    """The scan of a source file's text."""
    code = without_preprocessor(without_comments_and_literals(text))
    found = Scan()
    # Each open brace: ("anon", ""), ("named", name) for a namespace or an
    # extern block (named ""), or ("other", "") for a class, a function, an
    # initializer.
    stack = []
    statement = ""
    for token in re.split(r"([{};])", code):
        at_namespace = all(kind != "other" for kind, _ in stack)
        internal = any(kind == "anon" for kind, _ in stack)
        namespaces = tuple(part for kind, name in stack if kind == "named" and name for part in name.split("::"))
        head = statement.strip()
        if token in ("{", ";") and at_namespace and head:
            parts = function_parts(head)
            if parts:
                found.functions.append((namespaces, parts[0], internal or bool(re.match(r"static\b", head)))
                                       + parts[1:])
        if token == "{":
            if at_namespace:
                if re.fullmatch(r"(?:inline\s+)?namespace", head):
                    stack.append(("anon", ""))
                elif re.fullmatch(r"(?:inline\s+)?namespace\s+[\w:]+|extern\s*\"\"", head):
                    stack.append(("named", head.split()[-1] if head.startswith(("namespace", "inline")) else ""))
                else:
                    name = declared_name(head)
                    if name and (internal or re.match(r"static\b", head)):
                        found.names.add(name)
                    elif name and "(" in head:
                        found.shared.add(name)
                    stack.append(("other", ""))
            else:
                stack.append(("other", ""))
            statement = ""
        elif token == "}":
            if stack:
                stack.pop()
            statement = ""
        elif token == ";":
            if at_namespace:
                if re.match(r"using\s+namespace\b", head):
                    found.directive = True
                elif re.match(r"using\s+(?!\w+\s*=)", head):
                    found.declarations.append(" ".join(head.split()))
                elif re.match(r"static_assert\b", head):
                    pass
                elif head and (internal or re.match(r"static\b", head)):
                    alias = re.match(r"using\s+(\w+)\s*=\s*(.*)", head, re.S)
                    if alias:
                        # The same alias in two files is no fault: alike they
                        # agree, and unlike they do not compile together.
                        found.names.add(alias.group(1) + " = " + " ".join(alias.group(2).split()))
                    else:
                        name = declared_name(head)
                        if name:
                            found.names.add(name)
            statement = ""
        else:
            statement += token
    return found


def pragmas_left_on(text):
    """The pragmas of a source file (#pragma lines and _Pragma operators) that
    it leaves on for the code after it."""
    code = without_comments_and_literals(text, literals=True)

    def line_of(source, m):
        return source.count("\n", 0, m.start())

    # An operator counts where it stands in the code, not in a macro's body.
    operators = without_preprocessor(code)
    found = sorted([(line_of(code, m), m.start(), m.group(1)) for m in re.finditer(PRAGMA_LINE, code, re.M | re.S)]
                   + [(line_of(operators, m), m.start(), re.sub(r"\\(.)", r"\1", m.group(1)))
                      for m in re.finditer(PRAGMA_OPERATOR, operators)])
    pushed = {family: [] for family in PRAGMA_FAMILIES}
    left = []
    for _, _, pragma in found:
        pragma = " ".join(pragma.replace("\\\n", " ").split())
        if re.match(PRAGMAS_WITHOUT_STATE, pragma):
            continue
        for family, (push, pop, reset) in PRAGMA_FAMILIES.items():
            if re.match(push, pragma):
                pushed[family].append(pragma)
                break
            if re.match(pop, pragma):
                if pushed[family]:
                    pushed[family].pop()
                break
            if reset and re.match(reset, pragma):
                if not pushed[family]:
                    left = [p for p in left if not re.match(PRAGMA_SETTINGS[family], p)]
                break
            if family in PRAGMA_SETTINGS and re.match(PRAGMA_SETTINGS[family], pragma):
                if not pushed[family]:
                    left.append(pragma)
                break
        else:
            left.append(pragma)
    return left + [p for family in PRAGMA_FAMILIES for p in pushed[family]]


def compile_flags(commands, top, folders):
    """Each library folder's include folders, definitions and language
    standard, from the compile commands of its files or of the units that
    include them."""
    flags = {}
    if not commands:
        return flags
    for entry in json.loads(pathlib.Path(commands).read_text(encoding="utf-8")):
        args = entry.get("arguments") or shlex.split(entry["command"])
        source = pathlib.Path(entry["directory"], entry["file"])
        sources = [source]
        if re.fullmatch(r"unity_\d+_cxx\.cxx", source.name) and source.is_file():
            sources = [pathlib.Path(s) for s in re.findall(r'^#include "([^"]+)"', source.read_text(), re.M)]
        for path in sources:
            parts = path.resolve().relative_to(top.resolve()).parts if path.resolve().is_relative_to(
                top.resolve()) else ()
            if len(parts) != 2 or parts[0] not in folders:
                continue
            kept = flags.setdefault(parts[0], [])
            i = 0
            while i < len(args):
                arg = args[i]
                if arg in ("-I", "-isystem", "-iquote", "-idirafter", "-include", "-D", "-U") and i + 1 < len(args):
                    flag = [arg, args[i + 1]]
                    i += 1
                elif re.match(r"-[IDU].|-std=", arg):
                    flag = [arg]
                else:
                    flag = []
                if flag and not any(kept[k:k + len(flag)] == flag for k in range(len(kept))):
                    kept.extend(flag)
                i += 1
    return flags


@functools.lru_cache
def error_limit(compiler):
    """The compiler's option for reporting every error."""
    version = subprocess.run([compiler, "--version"], capture_output=True, text=True).stdout
    return "-ferror-limit=0" if "clang" in version else "-fmax-errors=0"


def header_faults(folder, top, compiler, flags, files):
    """The functions the files of a library declare whose names a header of
    theirs also declares, but for that very function. files holds (path,
    text, scan) of each file. The compiler checks every header any of the
    files includes, followed by one line a question: a using-declaration of
    the name in each namespace around the function (it compiles where a
    header declares it), and for a function not kept to its file a cast of
    the header's to the file's function type (it compiles where the header
    declares that function)."""
    includes = []
    for path, text, _ in files:
        for m in re.finditer(r'^[ \t]*#[ \t]*include[ \t]*(?:"([^"]+)"|<([^>]+)>)',
                             without_comments_and_literals(text, literals=True), re.M):
            if m.group(1):
                beside = path.parent / m.group(1)
                line = f'#include "{beside.resolve() if beside.is_file() else m.group(1)}"'
            else:
                line = f"#include <{m.group(2)}>"
            if line not in includes:
                includes.append(line)
    # Questions whose answers are known, so that a compiler that cannot
    # answer fails the check rather than passes it.
    includes.append("void ztcl_probe_known(int);")
    known = {"using ::ztcl_probe_known;": True, "using ::ztcl_probe_unknown;": False,
             "using t = decltype(static_cast<void (*)(int)>(&::ztcl_probe_known));": True,
             "using t = decltype(static_cast<void (*)(long)>(&::ztcl_probe_known));": False}
    questions = {q: len(includes) + n for n, q in enumerate(known, 1)}
    asked = []
    for path, _, found in files:
        for namespaces, name, internal, returned, parameters, template in found.functions:
            around = [namespaces[:k] for k in range(len(namespaces), -1, -1)]
            names = ["::" + "::".join(ns + (name,)) for ns in around]
            declared = [f"using {n};" for n in names]
            same = None
            if not internal and returned is not None and not template:
                same = f"using t = decltype(static_cast<{returned} (*)({parameters})>(&{names[0]}));"
            for question in declared + [same] * (same is not None):
                if question not in questions:
                    questions[question] = len(includes) + len(questions) + 1
            asked.append((path, name, list(zip(names, declared)), same))
    lines = includes + [f"namespace ztcl_probe_{n} {{ {q} }}" for q, n in questions.items()]
    run = subprocess.run([compiler] + flags + ["-fsyntax-only", error_limit(compiler), "-x", "c++", "-"], cwd=top,
                         input="\n".join(lines) + "\n", capture_output=True, text=True)
    failed = set()
    for m in re.finditer(r"^(.*?):(\d+):\d+: (?:fatal )?error: (.*)$", run.stderr, re.M):
        if m.group(1) != "<stdin>" or int(m.group(2)) <= len(includes):
            return [f"{folder.relative_to(top)}: the headers its files include do not compile together: "
                    + m.group(0)]
        failed.add(int(m.group(2)))
    if any((questions[q] not in failed) != answer for q, answer in known.items()):
        return [f"{folder.relative_to(top)}: the compiler does not answer: {run.stderr.strip()}"]
    found = []
    for path, name, declared, same in asked:
        header = next((n for n, question in declared if questions[question] not in failed), None)
        if header and (same is None or questions[same] in failed):
            fault = (f"{path.relative_to(top)}: its own function {name} overloads {header}, "
                     "which a header its library includes declares")
            if fault not in found:
                found.append(fault)
    return found


def faults(folder, top, compiler, flags):
    found = []
    owners = {}
    sharers = {}
    files = []
    for path in sorted(folder.glob("*.c*")):
        text = path.read_text(encoding="utf-8")
        rel = path.relative_to(top)
        declared = scan(text)
        files.append((path, text, declared))
        for name in declared.names:
            owners.setdefault(name, []).append(rel)
        for name in declared.shared:
            sharers.setdefault(name, []).append(rel)
        if declared.directive:
            found.append(f"{rel}: it has a using-directive at namespace scope")
        for declaration in declared.declarations:
            found.append(f"{rel}: it has a using-declaration at namespace scope ({declaration})")
        defined = re.findall(r"^\s*#\s*define\s+(\w+)", text, re.M)
        undefined = set(re.findall(r"^\s*#\s*undef\s+(\w+)", text, re.M))
        for name in defined:
            if name not in undefined:
                found.append(f"{rel}: it defines the macro {name} and does not undefine it")
        for pragma in pragmas_left_on(text):
            found.append(f"{rel}: it leaves #pragma {pragma} on")
    for name, files_of_name in sorted(owners.items()):
        if " = " in name:
            if name.split(" = ")[0] not in owners:
                continue
            files_of_name = files_of_name + owners[name.split(" = ")[0]]
            name = name.split(" = ")[0]
        others = [f for f in sharers.get(name, []) if f not in files_of_name]
        if others:
            found.append(f"{folder.relative_to(top)}: the internal name {name} of "
                         + ", ".join(str(f) for f in files_of_name) + " is a function of "
                         + ", ".join(str(f) for f in others))
        if len(files_of_name) > 1:
            found.append(f"{folder.relative_to(top)}: the internal name {name} is declared in "
                         + ", ".join(str(f) for f in files_of_name))
    return found + header_faults(folder, top, compiler, flags, files)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--compiler", required=True)
    parser.add_argument("--compile-commands")
    parser.add_argument("top", type=pathlib.Path)
    parser.add_argument("folders", nargs="+")
    args = parser.parse_args()
    if args.compile_commands and not pathlib.Path(args.compile_commands).is_file():
        print(f"no compile commands in {args.compile_commands}")
        return 1
    flags = compile_flags(args.compile_commands, args.top, args.folders)
    bad = 0
    for name in args.folders:
        folder = args.top / name
        if not any(folder.glob("*.c*")):
            print(f"no source file found in {folder}")
            bad += 1
        for fault in faults(folder, args.top, args.compiler, flags.get(name, ["-std=c++17", f"-I{args.top}"])):
            print(fault)
            bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
