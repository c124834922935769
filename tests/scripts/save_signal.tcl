# A hang-up, interrupt or termination signal during an open save: the
# temporary file goes, the compressor ends with the program, the old file
# stays, and the program ends by the signal. The saving ztcl is started
# through Python with the three signals at their default action, whatever
# the test runner left them at.
source [file join [file dirname [info script]] signal_run.tcl]
lassign $argv ztcl python
set dir [file join [pwd] signals]
file delete -force $dir
useHangingCompressor $dir
set f [open $dir/saver.tcl w]
puts $f {.probdef_set.create p; .probdef_set.p.save [lindex $argv 0]}
close $f

foreach signal {HUP INT TERM} {
  puts "-- SIG$signal"
  set f [open $dir/old.pd.gz w]
  puts -nonewline $f old
  close $f
  file delete $dir/gzip.pid
  set saver [open |[list $python -c $defaultSignalsLauncher $ztcl $dir/saver.tcl $dir/old.pd.gz 2>@1] r]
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
