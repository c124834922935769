#!/bin/sh
# What CTest shows for the tests of the harness (tests/CMakeLists.txt): a
# CTest test that skipped any GoogleTest test shows as skipped, never as
# passed, and one with a failure as failed; a test program that was not built
# fails one test named after it while the others run; a test that needs X
# skips only when no Xvfb is installed, fails when the Xvfb does not start,
# and waits for one slow to start; the runner's --stdout-lines expects the
# lines of its prefix, all of them and no other. check_skips.sh then names every skip not
# listed as by design. Runs a CTest of its own over HarnessProbe.cpp.
# Usage: harness_reports.sh <ctest> <cmake> <source dir> <probe> <script runner> <work dir>
ctest=$1 cmake=$2 src=$3 probe=$4 runner=$5 work=$6
rm -rf "$work" && mkdir -p "$work/none" "$work/broken" "$work/slow" || exit 1
xvfb=$(command -v Xvfb) || { echo "Xvfb is not installed: skipped"; exit 77; }

# An Xvfb that cannot start, and one that starts after a while.
printf '#!/bin/sh\necho "Fatal server error: no screens found" >&2\nexit 1\n' > "$work/broken/Xvfb"
printf '#!/bin/sh\nsleep 2\nexec %s "$@"\n' "$xvfb" > "$work/slow/Xvfb"
chmod +x "$work/broken/Xvfb" "$work/slow/Xvfb"

# The probe's suites as the build lists them (AllSkipped a test at a time),
# and a program that was not built.
"$cmake" -DPROGRAM="$probe" -DOUTPUT="$work/probe.cmake" -DLIST=probe_tests -DTIMEOUT=60 \
         -DENVIRONMENT=ZTCL_SOURCE_DIR="$src" -DPER_TEST=AllSkipped -P "$src/tests/support/GTestSuites.cmake" || exit 1
"$cmake" -DPROGRAM="$work/missing_tests" -DOUTPUT="$work/missing.cmake" -DLIST=missing_tests -DTIMEOUT=60 \
         -DENVIRONMENT=ZTCL_SOURCE_DIR="$src" -P "$src/tests/support/GTestSuites.cmake" >/dev/null 2>&1 &&
  { echo "listing a program that does not exist succeeded"; exit 1; }
{
  echo "include([==[$work/probe.cmake]==])"
  echo "include([==[$work/missing.cmake]==])"
  for path in none broken slow:$PATH; do
    name=${path%%:*}
    echo "add_test(display.$name [==[$probe]==] --gtest_filter=NeedsDisplay.*)"
    echo "set_tests_properties(display.$name PROPERTIES ENVIRONMENT [==[PATH=$work/$path]==] SKIP_RETURN_CODE 77)"
    echo "add_test(runner.$name [==[$runner]==] --dir [==[$work/runner.$name]==] --status 0 --stdout EMPTY"
    echo "         --stderr EMPTY --xvfb --timeout 60 -- /bin/true)"
    echo "set_tests_properties(runner.$name PROPERTIES ENVIRONMENT [==[PATH=$work/$path]==] SKIP_RETURN_CODE 77)"
  done
  # With --stdout-lines only the expected lines of that prefix are expected, and all of them.
  n=0
  for lines in 'a: 1\na: 3\n' 'a: 1\nb: 2\na: 3\n' 'a: 1\n'; do
    n=$((n + 1))
    echo "add_test(runner.lines.$n [==[$runner]==] --dir [==[$work/lines.$n]==] --status 0 --stderr EMPTY"
    echo "         --stdout [==[$work/lines.out]==] --stdout-lines [==[a: ]==] -- /usr/bin/printf [==[$lines]==])"
  done
} > "$work/CTestTestfile.cmake"
printf 'a: 1\nb: 2\na: 3\n' > "$work/lines.out"

"$ctest" --test-dir "$work" -j3 --output-junit "$work/results.xml" > "$work/ctest.out" 2>&1
# "<test> <status>" of each test, in name order.
got=$(awk '/Test +#[0-9]+: / { sub(/.*Test +#[0-9]+: /, ""); rest = substr($0, length($1) + 1)
                                match(rest, /(Passed|Failed|Skipped|Not Run|Timeout)/)
                                print $1, substr(rest, RSTART, RLENGTH) }' \
      "$work/ctest.out" | LC_ALL=C sort)
want='AllSkipped.One Skipped
AllSkipped.Two Skipped
NeedsDisplay.* Passed
Passing.* Passed
SkippedAndFailed.* Failed
SomeSkipped.* Skipped
display.broken Failed
display.none Skipped
display.slow Passed
missing_tests Failed
runner.broken Failed
runner.lines.1 Passed
runner.lines.2 Failed
runner.lines.3 Failed
runner.none Skipped
runner.slow Passed'
failed=0
if [ "$got" != "$want" ]; then
  printf 'CTest showed:\n%s\n-- expected:\n%s\n' "$got" "$want"
  cat "$work/ctest.out"
  failed=1
fi
# The failures say why.
for why in "missing_tests: listing its tests failed" "Xvfb ended before it took clients (status 1); it said:" \
           "Fatal server error: no screens found" "failed on purpose"; do
  grep -qF "$why" "$work/results.xml" || { echo "no \"$why\" in the results"; failed=1; }
done

# Skips not listed as by design are named, with their reasons; those listed pass.
out=$(sh "$src/tests/support/check_skips.sh" "$work/results.xml" AllSkipped.One AllSkipped.Two display.none \
      SomeSkipped.Passes)
status=$?
[ $status -eq 1 ] || { echo "check_skips.sh ended with status $status"; failed=1; }
for line in "Skipped: SomeSkipped.* (SomeSkipped.Skips)" "    skipped on purpose" "Skipped: runner.none" \
            "    Xvfb is not installed: skipped" "Skipped by design: display.none" \
            "Skipped by design: AllSkipped.One" "2 test(s) skipped other than by design."; do
  printf '%s\n' "$out" | grep -qxF "$line" || { echo "check_skips.sh did not say \"$line\":"; echo "$out"; failed=1; }
done
sh "$src/tests/support/check_skips.sh" "$work/results.xml" AllSkipped.One AllSkipped.Two display.none \
   SomeSkipped.Skips runner.none > "$work/check.out" ||
  { echo "check_skips.sh refused skips all listed:"; cat "$work/check.out"; failed=1; }
exit $failed
