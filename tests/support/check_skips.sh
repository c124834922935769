#!/bin/sh
# Fails when a test of a CTest run was skipped other than by design.
# Usage: check_skips.sh <JUnit file of ctest --output-junit> [<test>...]
# Each <test> may skip by design: a CTest test, or a GoogleTest test
# ("Suite.Test") inside a CTest test that runs a whole suite or program. A
# skipped CTest test passes when it is named, or when every GoogleTest test
# it skipped is. Each other one is named, with the reasons its output gives,
# and the status is 1.
results=$1
shift
[ -r "$results" ] || { echo "check_skips.sh: no test results in $results" >&2; exit 2; }
awk -v design="$*" '
function unescape(s) {
  gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s); gsub(/&apos;/, "'"'"'", s)
  gsub(/&amp;/, "\\&", s)
  return s
}
BEGIN {
  n = split(design, names, " ")
  for (i = 1; i <= n; ++i) byDesign[names[i]] = 1
}
/<testcase / {
  name = $0
  sub(/.*<testcase name="/, "", name)
  sub(/".*/, "", name)
  name = unescape(name)
  skipped = 0; inOutput = 0; output = ""; reasons = ""; unexpected = ""; inGtest = 0; afterSkip = 0
  delete seen
}
/<skipped / { skipped = 1 }
/<system-out>/ { inOutput = 1; sub(/.*<system-out>/, "") }
inOutput {
  line = $0
  last = sub(/<\/system-out>.*/, "", line)
  line = unescape(line)
  output = output line "\n"
  if (afterSkip) { reasons = reasons "    " line "\n"; afterSkip = 0 }
  if (line ~ /: Skipped$/) { reasons = reasons "    " line "\n"; afterSkip = 1 }
  if (line ~ /^\[  SKIPPED \] [^ ]+\.[^ ]+/) {
    inGtest = 1
    split(line, f, " ")
    test = f[4]
    if (!(test in seen) && !(test in byDesign)) unexpected = unexpected " " test
    seen[test] = 1
  }
  if (last) inOutput = 0
}
/<\/testcase>/ {
  if (!skipped) next
  if (name in byDesign || (inGtest && unexpected == "")) {
    print "Skipped by design: " name
    next
  }
  ++faults
  print "Skipped: " name (unexpected == "" ? "" : " (" substr(unexpected, 2) ")")
  if (reasons == "") {
    # Not GoogleTest: the end of what the test wrote.
    k = split(output, lines, "\n")
    for (i = (k > 6 ? k - 6 : 1); i <= k; ++i) if (lines[i] != "") reasons = reasons "    " lines[i] "\n"
  }
  printf "%s", reasons
}
END {
  if (faults) {
    print faults " test(s) skipped other than by design."
    exit 1
  }
}
' "$results"
