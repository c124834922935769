#!/usr/bin/env python3
"""Checks that each test file keeps its names to itself in a batch of test
files compiled together: after its comments and preprocessor lines, its whole
body stands in `namespace ZTCL_TEST_FILE_ID { ... }`, it includes nothing
inside that, and each macro it defines it also undefines. Prints each file
that breaks a rule, with the rule, and fails then.
Usage: check_test_files.py <top of the tree>"""
import pathlib
import re
import sys

OPEN = "namespace ZTCL_TEST_FILE_ID {"
CLOSE = "}  // namespace ZTCL_TEST_FILE_ID"


def body_start(lines):
    """The index of the first line that is neither blank, a comment nor a
    preprocessor line."""
    in_comment = False
    i = 0
    while i < len(lines):
        text = lines[i].strip()
        if in_comment:
            in_comment = "*/" not in text
        elif text.startswith("/*"):
            in_comment = "*/" not in text
        elif text.startswith("#"):
            while lines[i].endswith("\\") and i + 1 < len(lines):
                i += 1
        elif text and not text.startswith("//"):
            return i
        i += 1
    return len(lines)


def faults(path):
    lines = path.read_text(encoding="utf-8").split("\n")
    found = []
    start = body_start(lines)
    if start == len(lines) or lines[start].strip() != OPEN:
        found.append(f"its body does not begin with \"{OPEN}\"")
    filled = [line for line in lines if line.strip()]
    if not filled or filled[-1].strip() != CLOSE:
        found.append(f"it does not end with \"{CLOSE}\"")
    if any(re.match(r"\s*#\s*include\b", line) for line in lines[start:]):
        found.append("it includes a file inside its namespace")
    defined = re.findall(r"^\s*#\s*define\s+(\w+)", "\n".join(lines), re.M)
    undefined = set(re.findall(r"^\s*#\s*undef\s+(\w+)", "\n".join(lines), re.M))
    for name in defined:
        if name not in undefined:
            found.append(f"it defines the macro {name} and does not undefine it")
    return found


def main():
    top = pathlib.Path(sys.argv[1])
    files = sorted(p for p in (top / "tests").glob("*/*Test.cpp") if p.parent.name != "fuzz")
    if not files:
        print(f"no test file found under {top / 'tests'}")
        return 1
    bad = 0
    for path in files:
        for fault in faults(path):
            print(f"{path.relative_to(top)}: {fault}")
            bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
