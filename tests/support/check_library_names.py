#!/usr/bin/env python3
"""Checks that the source files of each library keep their names to
themselves when a batch of them is compiled as one unit: no two files of a
library declare the same name in an anonymous namespace or as static at
namespace scope (one file would see, and might call, the other's), no file
has a using-directive at namespace scope, and each macro a file defines it
also undefines. Prints each fault and fails then.
Usage: check_library_names.py <top of the tree> <library folder>..."""
import pathlib
import re
import sys

KEYWORDS = {"const", "constexpr", "static", "inline", "extern", "unsigned", "signed", "volatile",
            "struct", "class", "union", "enum", "typename", "template", "operator", "noexcept",
            "override", "final", "return", "int", "char", "bool", "void", "long", "short",
            "float", "double", "auto", "thread_local", "mutable"}


def without_comments_and_literals(text):
    """The text with comments, string and character literals blanked (their
    quotes kept), line ends kept."""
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
            out.append('""' + re.sub(r"[^\n]", "", text[i:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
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


def declared_name(statement):
    """The name a declaration at namespace scope declares, or None."""
    text = statement.strip()
    while text.startswith("template"):
        depth, j = 0, len("template")
        while j < len(text):
            if text[j] == "<":
                depth += 1
            elif text[j] == ">":
                depth -= 1
                if depth == 0:
                    break
            j += 1
        text = text[j + 1:].strip()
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


def internal_names(text):
    """The names the text declares in anonymous namespaces or as static at
    namespace scope, the functions it defines for other files, and whether it
    has a using-directive at namespace scope."""
    code = without_preprocessor(without_comments_and_literals(text))
    names = set()
    shared = set()
    directive = False
    # Each open brace: "anon", "named" (a namespace or an extern block) or
    # "other" (a class, a function, an initializer).
    stack = []
    statement = ""
    for token in re.split(r"([{};])", code):
        at_namespace = all(kind != "other" for kind in stack)
        internal = "anon" in stack
        if token == "{":
            if at_namespace:
                head = statement.strip()
                if re.fullmatch(r"(?:inline\s+)?namespace", head):
                    stack.append("anon")
                elif re.fullmatch(r"(?:inline\s+)?namespace\s+[\w:]+|extern\s*\"\"", head):
                    stack.append("named")
                else:
                    name = declared_name(head)
                    if name and (internal or re.match(r"static\b", head)):
                        names.add(name)
                    elif name and "(" in head:
                        shared.add(name)
                    stack.append("other")
            else:
                stack.append("other")
            statement = ""
        elif token == "}":
            if stack:
                stack.pop()
            statement = ""
        elif token == ";":
            if at_namespace:
                head = statement.strip()
                if re.match(r"using\s+namespace\b", head):
                    directive = True
                elif re.match(r"static_assert\b", head):
                    pass
                elif head and (internal or re.match(r"static\b", head)):
                    alias = re.match(r"using\s+(\w+)\s*=\s*(.*)", head, re.S)
                    if alias:
                        # The same alias in two files is no fault: alike they
                        # agree, and unlike they do not compile together.
                        names.add(alias.group(1) + " = " + " ".join(alias.group(2).split()))
                    else:
                        name = declared_name(head)
                        if name:
                            names.add(name)
            statement = ""
        else:
            statement += token
    return names, shared, directive


def faults(folder, top):
    found = []
    owners = {}
    sharers = {}
    for path in sorted(folder.glob("*.c*")):
        text = path.read_text(encoding="utf-8")
        rel = path.relative_to(top)
        names, shared, directive = internal_names(text)
        for name in names:
            owners.setdefault(name, []).append(rel)
        for name in shared:
            sharers.setdefault(name, []).append(rel)
        if directive:
            found.append(f"{rel}: it has a using-directive at namespace scope")
        defined = re.findall(r"^\s*#\s*define\s+(\w+)", text, re.M)
        undefined = set(re.findall(r"^\s*#\s*undef\s+(\w+)", text, re.M))
        for name in defined:
            if name not in undefined:
                found.append(f"{rel}: it defines the macro {name} and does not undefine it")
    for name, files in sorted(owners.items()):
        if " = " in name:
            if name.split(" = ")[0] not in owners:
                continue
            files = files + owners[name.split(" = ")[0]]
            name = name.split(" = ")[0]
        others = [f for f in sharers.get(name, []) if f not in files]
        if others:
            found.append(f"{folder.relative_to(top)}: the internal name {name} of "
                         + ", ".join(str(f) for f in files) + " is a function of " + ", ".join(str(f) for f in others))
        if len(files) > 1:
            found.append(f"{folder.relative_to(top)}: the internal name {name} is declared in "
                         + ", ".join(str(f) for f in files))
    return found


def main():
    top = pathlib.Path(sys.argv[1])
    bad = 0
    for name in sys.argv[2:]:
        folder = top / name
        if not any(folder.glob("*.c*")):
            print(f"no source file found in {folder}")
            bad += 1
        for fault in faults(folder, top):
            print(fault)
            bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
