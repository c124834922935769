# A hang-up, interrupt or termination signal during an open save: the
# temporary file goes, the compressor ends with the program, the old file
# stays, and the program ends by the signal. The saving ztcl is started
# through Python with the three signals at their default action, whatever
# the test runner left them at.
lassign $argv ztcl python
set dir [file join [pwd] signals]
file delete -force $dir
file mkdir $dir/bin
# A compressor that never finishes: it notes its process id and sleeps.
set f [open $dir/bin/gzip w]
puts $f "#!/bin/sh\necho \$\$ > '$dir/gzip.pid'\nexec sleep 60"
close $f
file attributes $dir/bin/gzip -permissions 0755
set env(PATH) $dir/bin:$env(PATH)
set f [open $dir/saver.tcl w]
puts $f {.probdef_set.create p; .probdef_set.p.save [lindex $argv 0]}
close $f
set launcher {import os, signal, sys
for s in (signal.SIGHUP, signal.SIGINT, signal.SIGTERM): signal.signal(s, signal.SIG_DFL)
os.execv(sys.argv[1], sys.argv[1:])}

source [file join [file dirname [info script]] time_scale.tcl]
# Waits up to 30 s (scaled) for the expression to be true.
proc waitFor {condition} {
  set deadline [expr {[clock milliseconds] + [scaled 30000]}]
  while {[clock milliseconds] < $deadline} {
    if {[uplevel 1 [list expr $condition]]} { return 1 }
    after 50
  }
  return [uplevel 1 [list expr $condition]]
}

foreach signal {HUP INT TERM} {
  puts "-- SIG$signal"
  set f [open $dir/old.pd.gz w]
  puts -nonewline $f old
  close $f
  file delete $dir/gzip.pid
  set saver [open |[list $python -c $launcher $ztcl $dir/saver.tcl $dir/old.pd.gz 2>@1] r]
  # The compressor writes its process id in one piece.
  puts "compressor running: [waitFor {[file exists $dir/gzip.pid] && [file size $dir/gzip.pid] > 0}]"
  set f [open $dir/gzip.pid]
  set compressor [string trim [read $f]]
  close $f
  puts "temporary files while saving: [llength [glob -nocomplain -directory $dir -types {f hidden} .old*]]"
  exec kill -$signal [pid $saver]
  catch {close $saver} message options
  puts "ended by: [lrange [dict get $options -errorcode] 0 0] [lrange [dict get $options -errorcode] 2 2]"
  puts "temporary files after: [llength [glob -nocomplain -directory $dir -types {f hidden} .old*]]"
  puts "compressor gone: [waitFor {![file exists /proc/$compressor]}]"
  set f [open $dir/old.pd.gz]
  puts "old file: [read $f]"
  close $f
}
