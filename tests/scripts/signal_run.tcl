# For tests that end a ztcl by a signal during a save: the saving script, a
# compressor that never finishes, launchers that start a program with signals at their
# default action, a sender of signals by name, and a bounded wait for a
# condition.
source [file join [file dirname [info script]] time_scale.tcl]

# Makes the directory name afresh under the current one, with the saving
# script in it as saver.tcl; answers the directory.
proc makeSaver {name script} {
  set dir [file join [pwd] $name]
  file delete -force $dir
  file mkdir $dir
  set f [open $dir/saver.tcl w]
  puts $f $script
  close $f
  return $dir
}

# Puts a `gzip` first on PATH that notes its process id in dir/gzip.pid and
# sleeps, deaf to SIGTERM: only ztcl's own end of it stops it at once.
proc useHangingCompressor {dir} {
  file mkdir $dir/bin
  set f [open $dir/bin/gzip w]
  puts $f "#!/bin/sh\ntrap '' TERM\necho \$\$ > '$dir/gzip.pid'\nexec sleep 60"
  close $f
  file attributes $dir/bin/gzip -permissions 0755
  set ::env(PATH) $dir/bin:$::env(PATH)
}

# Python code that runs its arguments as a program with the three signals at
# their default action, whatever the test runner left them at.
set defaultSignalsLauncher {import os, signal, sys
for s in (signal.SIGHUP, signal.SIGINT, signal.SIGTERM): signal.signal(s, signal.SIG_DFL)
os.execv(sys.argv[1], sys.argv[1:])}

# Python code that starts its arguments as a program with every signal at its
# default action and none blocked, whatever the test runner left, and without
# core files; prints the program's process id, waits for it, and prints how it
# ended: "signal <number>" or "exit <status>".
set waitingLauncher {import os, resource, signal, sys
resource.setrlimit(resource.RLIMIT_CORE, (0, resource.getrlimit(resource.RLIMIT_CORE)[1]))
every = set(signal.valid_signals()) - {signal.SIGKILL, signal.SIGSTOP}
pid = os.posix_spawn(sys.argv[1], sys.argv[1:], os.environ, setsigdef=every, setsigmask=[])
print(pid, flush=True)
status = os.waitpid(pid, 0)[1]
print("signal %d" % os.WTERMSIG(status) if os.WIFSIGNALED(status) else "exit %d" % os.WEXITSTATUS(status))}

# Python code that sends the process (first argument) the signals named by
# Python (the others) in their order, and prints the number of the last.
set signalSender {import os, signal, sys
for name in sys.argv[2:]: os.kill(int(sys.argv[1]), getattr(signal, name))
print(int(getattr(signal, sys.argv[-1])))}

# Waits up to 30 s (scaled) for the expression to be true.
proc waitFor {condition} {
  set deadline [expr {[clock milliseconds] + [scaled 30000]}]
  while {[clock milliseconds] < $deadline} {
    if {[uplevel 1 [list expr $condition]]} { return 1 }
    after 50
  }
  return [uplevel 1 [list expr $condition]]
}
