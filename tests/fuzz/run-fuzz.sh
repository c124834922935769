#!/bin/bash
# Runs the reader fuzz targets of a fuzz build, at most 3 at once:
#   tests/fuzz/run-fuzz.sh <build-dir> [seconds per target] [target ...]
# Seed corpora come from the fixtures; corpora, logs and crash inputs go to
# <build-dir>/fuzz-runs/<target>/. A finding does not stop a run (fork mode).
# Prints the executions and findings of each.
set -u
build=${1:?build directory}
seconds=${2:-600}
shift $(( $# >= 2 ? 2 : $# ))
src=$(cd "$(dirname "$0")/../.." && pwd)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(probdef bodydef limits calibration globids 3ddata takemetadata takemetadata_set motion
  motion_prediction taggedtext timecode datafileheader scaling model zrvp model_text model_v1 mapping)

seeds() {
  case $1 in
    probdef) echo "$src"/tests/defs/data/*.pd ;;
    bodydef) echo "$src"/tests/defs/data/*.bd ;;
    limits) echo "$src"/tests/defs/data/*.lim ;;
    calibration) echo "$src"/tests/defs/data/*.cal ;;
    globids) echo "$src"/tests/fuzz/seeds/*.glob ;;
    3ddata) echo "$src"/tests/defs/data/3d_*.txt ;;
    takemetadata) echo "$src"/tests/defs/data/*.tmf ;;
    takemetadata_set) echo "$src"/tests/fuzz/seeds/*.set ;;
    motion) echo "$src"/tests/motion/data/*.mot ;;
    motion_prediction) echo "$src"/tests/motion/data/*.pmot ;;
    taggedtext) echo "$src"/tests/defs/data/*.tmf "$src"/tests/defs/data/*.cal "$src"/tests/defs/data/*.lim ;;
    timecode) echo "$src"/tests/fuzz/seeds/*.tc ;;
    datafileheader) echo "$src"/tests/defs/data/*.pd "$src"/tests/defs/data/*.tmf ;;
    scaling) echo "$src"/tests/model/data/*.scl ;;
    model) echo "$src"/tests/modelfile/data/*.mdl ;;
    zrvp) echo "$src"/tests/fuzz/seeds/*.zrvp ;;
    model_text) echo "$src"/tests/modelfile/data/*.mdl "$src"/tests/scripts/data/model_v2.mdl ;;
    model_v1) echo "$src"/tests/fuzz/seeds/*.v1 ;;
    mapping) echo "$src"/tests/fuzz/seeds/*.map ;;
  esac
}

run() {
  local t=$1 dir="$build/fuzz-runs/$1"
  mkdir -p "$dir/corpus" "$dir/crashes"
  for f in $(seeds "$t"); do [ -f "$f" ] && cp -n "$f" "$dir/corpus/"; done
  "$build/tests/fuzz/fuzz_$t" "$dir/corpus" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 \
    -max_len=16384 -artifact_prefix="$dir/crashes/" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    >"$dir/log" 2>&1
  local runs found
  runs=$(grep -o '^#[0-9]*' "$dir/log" | tail -1 | tr -d '#')
  found=$(ls "$dir/crashes" | wc -l)
  echo "fuzz_$t: ${runs:-?} executions in ${seconds}s, $found finding(s)"
}

running=0
for t in "${targets[@]}"; do
  run "$t" &
  running=$((running + 1))
  if [ $running -ge 3 ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait
