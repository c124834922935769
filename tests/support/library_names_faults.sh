#!/bin/sh
# check_library_names.py finds each kind of fault in two small libraries made
# to have them, and fails; the files of unit/ print other lines compiled as one
# unit than compiled one by one, which is what each of its faults does.
# Usage: library_names_faults.sh <python3> <check_library_names.py> <folder of lib/ and unit/> <c++>
out=$("$1" "$2" --compiler "$4" "$3" lib unit)
status=$?
expected='lib/b.cpp: it has a using-directive at namespace scope
lib/b.cpp: it defines the macro X and does not undefine it
lib/b.cpp: it leaves #pragma GCC diagnostic ignored "-Wshadow" on
lib/b.cpp: it leaves #pragma pack(push, 2) on
lib: the internal name fail of lib/a.cpp is a function of lib/b.cpp
lib: the internal name kM is declared in lib/a.cpp, lib/b.cpp
lib/b.cpp: its own function atof overloads ::atof, which a header its library includes declares
lib/b.cpp: its own function libScale overloads ::libScale, which a header its library includes declares
unit/a.cpp: it has a using-declaration at namespace scope (using std::abs)
unit/a.cpp: it leaves #pragma pack(1) on
unit/a.cpp: its own function labs overloads ::labs, which a header its library includes declares'
if [ "$status" != 1 ] || [ "$out" != "$expected" ]; then
  printf 'status %s, output:\n%s\n' "$status" "$out"
  exit 1
fi

work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
for file in a b main; do
  "$4" -std=c++17 -c "$3/unit/$file.cpp" -o "$work/$file.o" || exit 1
done
printf '#include "%s/unit/a.cpp"\n#include "%s/unit/b.cpp"\n#include "%s/unit/main.cpp"\n' "$3" "$3" "$3" >"$work/unit.cpp"
"$4" "$work/a.o" "$work/b.o" "$work/main.o" -o "$work/alone" &&
  "$4" -std=c++17 "$work/unit.cpp" -o "$work/unit" || exit 1
alone=$("$work/alone")
unit=$("$work/unit")
if [ "$alone" != 'abs(-2.5) 2
labs(-3) 3
sizeof(Pair) 8' ] || [ "$unit" != 'abs(-2.5) 2.5
labs(-3) -300
sizeof(Pair) 5' ]; then
  printf 'compiled one by one:\n%s\nas one unit:\n%s\n' "$alone" "$unit"
  exit 1
fi
