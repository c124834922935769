# A signal whose default action ends the program, sent during an open save:
# the temporary file goes, the compressor (deaf to SIGTERM) is ended and
# reaped before the program ends, the old file stays, and the program ends by
# the signal, as it would have without the save. The real-time signals, and
# the fault signals sent by a process, are among them. SIGPIPE stays ignored,
# as Tcl has it, and SIGXFSZ changes nothing: the save goes on until a
# termination signal ends it. Each saving ztcl is started through Python with
# every signal at its default action, whatever the test runner left them at;
# eight rows run at a time.
source [file join [file dirname [info script]] signal_run.tcl]
lassign $argv ztcl python
set dir [makeSaver signals {.probdef_set.create p; .probdef_set.p.save [lindex $argv 0]}]
# The sanitizer build would take the fault signals for its own reports.
set asan [expr {[info exists env(ASAN_OPTIONS)] ? $env(ASAN_OPTIONS) : ""}]
set env(ASAN_OPTIONS) [string trimleft $asan:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0 :]

# Starts a ztcl saving over rowDir/old.pd.gz through a compressor of the
# row's own that never finishes; answers the pipe from its launcher and the
# ztcl's process id.
proc startSaver {rowDir} {
  file mkdir $rowDir
  set f [open $rowDir/old.pd.gz w]
  puts -nonewline $f old
  close $f
  set path $::env(PATH)
  useHangingCompressor $rowDir
  set saver [open |[list $::python -c $::waitingLauncher $::ztcl $::dir/saver.tcl $rowDir/old.pd.gz 2>@1] r]
  set ::env(PATH) $path
  return [list $saver [gets $saver]]
}

# Sends the row's signals, in their order, by their names in Python, to the
# saver once its compressor runs, and tells what came of it.
proc endSaver {rowDir saver ztclPid signals} {
  # The compressor writes its process id in one piece.
  set running [waitFor {[file exists $rowDir/gzip.pid] && [file size $rowDir/gzip.pid] > 0}]
  set f [open $rowDir/gzip.pid]
  set compressor [string trim [read $f]]
  close $f
  set during [llength [glob -nocomplain -directory $rowDir -types {f hidden} .old*]]
  set last [exec $::python -c $::signalSender $ztclPid {*}$signals]
  set ended [gets $saver]
  close $saver
  if {$ended eq "signal $last"} {
    set ended "ended by [lindex $signals end]"
  }
  set after [llength [glob -nocomplain -directory $rowDir -types {f hidden} .old*]]
  # Ended and reaped before ztcl ended: no process by that id is left, not even a zombie.
  set gone [expr {![file exists /proc/$compressor]}]
  set f [open $rowDir/old.pd.gz]
  set old [read $f]
  close $f
  puts "[join $signals ", "]: compressor running $running, temporary files $during then $after,\
        $ended, compressor gone $gone, old file \"$old\""
}

set rows {
  SIGHUP SIGINT SIGQUIT SIGILL SIGTRAP SIGABRT SIGBUS SIGFPE SIGUSR1 SIGSEGV SIGUSR2 SIGALRM SIGTERM
  SIGSTKFLT SIGXCPU SIGVTALRM SIGPROF SIGPOLL SIGPWR SIGSYS SIGRTMIN SIGRTMAX
  {SIGPIPE SIGTERM} {SIGXFSZ SIGTERM}
}
for {set first 0} {$first < [llength $rows]} {incr first 8} {
  set batch {}
  foreach signals [lrange $rows $first [expr {$first + 7}]] {
    set rowDir $dir/[incr row]
    lappend batch $rowDir $signals {*}[startSaver $rowDir]
  }
  foreach {rowDir signals saver ztclPid} $batch {
    endSaver $rowDir $saver $ztclPid $signals
  }
}
