#!/bin/sh
# The four readers of ZTCL_TEST_TIME_SCALE (CTest's limits, the C++ tests, the
# script tests and the Python peer) take the same values and scale alike, and
# refuse the same ones with one message; CTest refuses before any test runs.
# Usage: time_scale_agree.sh <cmake> <ctest> <test build dir> <source dir> <ztcl> <python3> <probe> <Tcl library>
cmake=$1 ctest=$2 bindir=$3 src=$4 ztcl=$5 python=$6 probe=$7 tcllib=$8
work=$bindir/work/time_scale_agree
rm -rf "$work" && mkdir -p "$work" || exit 1
refusal="must be a positive decimal number below 10000"

# Each row: a value, then what 100000 becomes at that scale, or "refused".
nl='
'
set -- "" 100000  1 100000  3 300000  03 300000  1.5 150000  2.50 250000  0.001 100  0.0001 100 \
       1.0001 100100  9999.999 999999900
for value in " 3" "3$nl" 1e1 0x10 0 0.0 -1 +1 .5 1. 10000 nan 1,5; do
  set -- "$@" "$value" refused
done

# One line per value: the answer of a reader started once per value.
each() {
  while [ $# -ge 2 ]; do
    out=$(ZTCL_TEST_TIME_SCALE="$1" "$reader" 2>&1)
    status=$?
    # CMake wraps its messages: white space counts as one blank.
    case $(printf '%s' "$out" | tr -s ' \n' '  ') in
      *"$refusal"*) [ $status -ne 0 ] && out=refused ;;
    esac
    printf '%s\n' "$out"
    shift 2
  done
}
cmake_reader() { "$cmake" -DBASE=100000 -P "$src/tests/limits/ScaleProbe.cmake"; }
cxx_reader() { "$probe" 100000; }

# The script and the peer's readers run once over every value.
values() { while [ $# -ge 2 ]; do printf '%s\0' "$1"; shift 2; done; }
cat > "$work/scale.tcl" <<TCL
source {$src/tests/scripts/time_scale.tcl}
foreach value [lrange [split [read stdin] \0] 0 end-1] {
  set ::env(ZTCL_TEST_TIME_SCALE) \$value
  if {[catch {scaled 100000} out]} {
    set out [expr {[string match "*$refusal*" \$out] ? "refused" : \$out}]
  }
  puts \$out
}
TCL
cat > "$work/scale.py" <<PY
import os, sys
sys.path.insert(0, "$src/tests/support")
for value in sys.stdin.read().split("\0")[:-1]:
    os.environ["ZTCL_TEST_TIME_SCALE"] = value
    try:
        import zrvp_peer
        print(zrvp_peer.scaled_ms(100000))
    except SystemExit as e:
        print("refused" if "$refusal" in str(e.code) else e.code)
PY

failed=0
reader=cmake_reader; expected=$(each "$@")
for name in cxx tcl python; do
  case $name in
    cxx) reader=cxx_reader; got=$(each "$@") ;;
    tcl) got=$(values "$@" | HOME=$work TORVA_DIR=$work/torva TCL_LIBRARY=$tcllib "$ztcl" "$work/scale.tcl" 2>&1) ;;
    python) got=$(values "$@" | "$python" "$work/scale.py" 2>&1) ;;
  esac
  [ "$got" = "$expected" ] || { printf 'CTest and %s disagree:\n%s\n--\n%s\n' $name "$expected" "$got"; failed=1; }
done
want=$(while [ $# -ge 2 ]; do printf '%s\n' "$2"; shift 2; done)
[ "$expected" = "$want" ] || { printf 'expected:\n%s\n--\ngot:\n%s\n' "$want" "$expected"; failed=1; }

# CTest stops at once, before any test starts.
out=$(ZTCL_TEST_TIME_SCALE=1e1 "$ctest" --test-dir "$bindir" -R '^layers$' 2>&1)
status=$?
case $(printf '%s' "$out" | tr -s ' \n' '  ') in
  *"$refusal"*) ;;
  *) echo "ctest did not give the refusal: $out"; failed=1 ;;
esac
case $out in *"Start "*) echo "ctest started a test: $out"; failed=1 ;; esac
[ $status -ne 0 ] || { echo "ctest ended with status 0"; failed=1; }
exit $failed
