#!/bin/sh
# check_library_names.py finds each kind of fault in a small library made to
# have one of each, and fails.
# Usage: library_names_faults.sh <python3> <check_library_names.py> <folder of lib/>
out=$("$1" "$2" "$3" lib)
status=$?
expected='lib/b.cpp: it has a using-directive at namespace scope
lib/b.cpp: it defines the macro X and does not undefine it
lib: the internal name fail of lib/a.cpp is a function of lib/b.cpp
lib: the internal name kM is declared in lib/a.cpp, lib/b.cpp'
if [ "$status" != 1 ] || [ "$out" != "$expected" ]; then
  printf 'status %s, output:\n%s\n' "$status" "$out"
  exit 1
fi
