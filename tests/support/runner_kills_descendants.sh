#!/bin/sh
# The script test runner, given a program that outlives its limit, kills it
# with every process it started: a child in the program's process group,
# one in a process group of its own and one in a session of its own, whose
# process ids the program writes to a file. The runner must report the kill
# and fail, and none of the three may be left; the same when the runner is
# stopped by SIGTERM before the limit.
# Usage: runner_kills_descendants.sh <ztcl_script_test> <work directory>
runner=$1
work=$2
rm -rf "$work" && mkdir -p "$work" || exit 1
pids=$work.pids
rm -f "$pids" "$work.stdout"
cat > "$work.program" <<'PROGRAM'
#!/bin/sh
record='echo $$ >> "$0"; exec sleep 600'
sh -c "$record" "$1" &
setsid sh -c "$record" "$1" &
# timeout puts itself, and so the sleep it starts, in a process group of its own.
timeout 600 sh -c "$record" "$1" &
while [ "$(cat "$1" 2>/dev/null | wc -l)" -lt 3 ]; do sleep 0.05; done
echo started
wait
PROGRAM
chmod +x "$work.program"
# The program never ends by itself.
"$runner" --dir "$work" --stdout ANY --status 0 --timeout 2 -- "$work.program" "$pids" 2> "$work.err"
status=$?
failed=0
# Fails, and kills them, when any of the recorded processes still runs.
expect_all_gone() {
  for pid in $(cat "$pids"); do
    if kill -0 "$pid" 2>/dev/null; then
      echo "process $pid ($(ps -o args= -p "$pid")) still runs$1"
      kill -9 "$pid"
      failed=1
    fi
  done
}
if [ "$status" -ne 1 ]; then
  echo "runner status $status, expected 1"
  failed=1
fi
if ! grep -q "did not end within" "$work.err" || ! grep -q started "$work.stdout"; then
  echo "no report of the kill:"
  cat "$work.err"
  failed=1
fi
if [ "$(wc -l < "$pids")" -ne 3 ]; then
  echo "the program started $(wc -l < "$pids") of its 3 children"
  failed=1
fi
expect_all_gone ""

# The same when the runner is asked to end before the limit (ctest stopped).
rm -f "$pids" "$work.stdout"
"$runner" --dir "$work" --stdout ANY --status 0 --timeout 600 -- "$work.program" "$pids" 2> "$work.err" &
runner_pid=$!
while ! grep -q started "$work.stdout" 2>/dev/null; do
  kill -0 $runner_pid 2>/dev/null || break
  sleep 0.05
done
kill -TERM $runner_pid
wait $runner_pid
if ! grep -q "Stopped by signal" "$work.err"; then
  echo "no report of the stop:"
  cat "$work.err"
  failed=1
fi
expect_all_gone " after the stop"
[ "$failed" -eq 0 ] && echo "killed with all it started, on its limit and when stopped"
exit $failed
