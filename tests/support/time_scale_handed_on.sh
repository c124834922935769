#!/bin/sh
# CTest reads ZTCL_TEST_TIME_SCALE once: a value it refuses stops it with its
# message before any test starts; a value it takes reaches every test as the
# whole number ZTCL_TEST_TIME_SCALE_MILLI, which the C++ tests, the scripts and
# the Python peer scale by. Runs a CTest of its own that reads the build's
# time_scale.cmake and holds one test printing what each reader makes of 100 s.
# Usage: time_scale_handed_on.sh <ctest> <time_scale.cmake> <probe> <ztcl> <python3> <source dir> <Tcl library> <work dir>
ctest=$1 scale_file=$2 probe=$3 ztcl=$4 python=$5 src=$6 tcllib=$7 work=$8
rm -rf "$work" && mkdir -p "$work" || exit 1

printf 'source {%s}\nputs [scaled 100000]\n' "$src/tests/scripts/time_scale.tcl" > "$work/scaled.tcl"
cat > "$work/readers.sh" <<SH
printf 'handed %s c++ %s' "\$ZTCL_TEST_TIME_SCALE_MILLI" "\$('$probe' 100000)"
printf ' tcl %s' "\$(HOME='$work' TORVA_DIR='$work/torva' TCL_LIBRARY='$tcllib' '$ztcl' '$work/scaled.tcl' 2>&1)"
printf ' python %s\n' "\$('$python' -c 'import sys; sys.path.insert(0, "$src/tests/support")
import zrvp_peer; print(zrvp_peer.scaled_ms(100000))' 2>&1)"
SH
cat > "$work/CTestTestfile.cmake" <<CMAKE
include([==[$scale_file]==])
add_test(readers sh [==[$work/readers.sh]==])
CMAKE

# CTest's own answer wins over a stale one in its environment.
export ZTCL_TEST_TIME_SCALE_MILLI=7
failed=0
# A value, then its thousandths, or "refused".
for row in "unset 1000" "- 1000" "03 3000" "2.50 2500" "0.0001 1" "1.0001 1001" "9999.999 9999999" \
           "1e1 refused" "+1 refused" ".5 refused" "0 refused" "0.0 refused" "10000 refused" "1,5 refused"; do
  set -- $row
  case $1 in
    unset) unset ZTCL_TEST_TIME_SCALE ;;
    -) export ZTCL_TEST_TIME_SCALE= ;;
    *) export ZTCL_TEST_TIME_SCALE="$1" ;;
  esac
  out=$("$ctest" --test-dir "$work" -V 2>&1)
  status=$?
  if [ "$2" = refused ]; then
    # CMake wraps its messages: white space counts as one blank.
    case $(printf '%s' "$out" | tr -s ' \n' '  ') in
      *"ZTCL_TEST_TIME_SCALE is \"$1\": it must be a positive decimal number below 10000, such as 3 or 1.5."*) ;;
      *) echo "$1: no refusal:"; echo "$out"; failed=1 ;;
    esac
    case $out in *"Start "*) echo "$1: a test started:"; echo "$out"; failed=1 ;; esac
    [ $status -ne 0 ] || { echo "$1: ctest ended with status 0"; failed=1; }
  else
    scaled=$((($2 * 100000 + 999) / 1000))
    want="handed $2 c++ $scaled tcl $scaled python $scaled"
    case $out in
      *"$want"*) ;;
      *) echo "$1: expected \"$want\":"; echo "$out"; failed=1 ;;
    esac
  fi
done

# Outside CTest the setting is not read, and a program that meets it says so.
out=$(env -u ZTCL_TEST_TIME_SCALE_MILLI ZTCL_TEST_TIME_SCALE=3 "$probe" 100000 2>&1)
status=$?
case $out in
  *"ZTCL_TEST_TIME_SCALE is read by ctest"*) [ $status -eq 2 ] || { echo "outside ctest: status $status"; failed=1; } ;;
  *) echo "outside ctest: $out"; failed=1 ;;
esac
exit $failed
