# For tests that end a ztcl by a signal during a save: a compressor that
# never finishes, a launcher that starts a program with the hang-up,
# interrupt and termination signals at their default action, and a bounded
# wait for a condition.
source [file join [file dirname [info script]] time_scale.tcl]

# Puts a `gzip` first on PATH that notes its process id in dir/gzip.pid and
# sleeps.
proc useHangingCompressor {dir} {
  file mkdir $dir/bin
  set f [open $dir/bin/gzip w]
  puts $f "#!/bin/sh\necho \$\$ > '$dir/gzip.pid'\nexec sleep 60"
  close $f
  file attributes $dir/bin/gzip -permissions 0755
  set ::env(PATH) $dir/bin:$::env(PATH)
}

# Python code that runs its arguments as a program with the three signals at
# their default action, whatever the test runner left them at.
set defaultSignalsLauncher {import os, signal, sys
for s in (signal.SIGHUP, signal.SIGINT, signal.SIGTERM): signal.signal(s, signal.SIG_DFL)
os.execv(sys.argv[1], sys.argv[1:])}

# Waits up to 30 s (scaled) for the expression to be true.
proc waitFor {condition} {
  set deadline [expr {[clock milliseconds] + [scaled 30000]}]
  while {[clock milliseconds] < $deadline} {
    if {[uplevel 1 [list expr $condition]]} { return 1 }
    after 50
  }
  return [uplevel 1 [list expr $condition]]
}
