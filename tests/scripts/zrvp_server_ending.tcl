# A hang-up, interrupt or termination signal that ends a ztcl whose streaming
# server holds back lines about refused peers still tells every refusal on
# standard error, and so does a script's `exit`; a signal during an open save
# also removes the save's temporary file and ends the compressor, as it does
# without a server. The server runs in a second ztcl, started
# through Python with the three signals at their default action, whatever the
# test runner left them at. 80 connections come at once: 64 are served and 16
# refused, the first refusal told at once and the others held back; then the
# server runs no more passes, so that only the end can tell them. Arguments:
# the peer's interpreter and script, and the ztcl to serve with.
source [file join [file dirname [info script]] zrvp_peer.tcl]
source [file join [file dirname [info script]] signal_run.tcl]
source [file join [file dirname [info script]] zrvp_refusals.tcl]
lassign $argv python - ztcl

set dir [file join [pwd] signals]
file delete -force $dir
useHangingCompressor $dir

# The server runs passes until a line comes on its standard input: "save"
# starts a save that waits for the compressor, "exit" exits, anything else
# makes it wait for its input.
set f [open server.tcl w]
puts $f {
  .zrvp_server.seterrorproc {}
  puts "listening [.zrvp_server.setislistening 1]"
  flush stdout
  fconfigure stdin -blocking 0
  while {[gets stdin line] < 0 && ![eof stdin]} {
    for {set i 0} {$i < 100} {incr i} {
      .zrvp_server.checkforevent 0
    }
    after 2
  }
  if {$line eq "save"} {
    .probdef_set.create p
    .probdef_set.p.save [lindex $argv 0]
  } elseif {$line eq "exit"} {
    exit 0
  } else {
    puts waiting
    flush stdout
    fconfigure stdin -blocking 1
    gets stdin
  }
}
close $f

set connections 0
foreach {signal during} {TERM input HUP input INT input TERM save - exit} {
  switch $during {
    input {puts "-- SIG$signal while waiting for input"}
    save {puts "-- SIG$signal while waiting for a compressor"}
    exit {puts "-- exit"}
  }
  file delete -force $dir/gzip.pid {*}[glob -nocomplain -directory $dir -types {f hidden} .old*]
  set server [open |[list $python -c $defaultSignalsLauncher $ztcl server.tcl $dir/old.pd.gz 2> server.err] r+]
  fconfigure $server -buffering line
  puts [gets $server]
  # The peer keeps the connections of earlier rows, closed by their servers.
  puts [peer burst 80]
  puts "the last 16: [peer sort [expr {[incr connections 80] - 16}] 16 [scaled 10000]]"
  if {$during eq "save"} {
    puts $server save
    puts "compressor running: [waitFor {[file exists $dir/gzip.pid] && [file size $dir/gzip.pid] > 0}]"
    set f [open $dir/gzip.pid]
    set compressor [string trim [read $f]]
    close $f
    puts "temporary files while saving: [llength [glob -nocomplain -directory $dir -types {f hidden} .old*]]"
  } elseif {$during eq "input"} {
    puts $server wait
    puts [gets $server]
  } else {
    puts $server exit
  }
  if {$signal ne "-"} {
    exec kill -$signal [lindex [pid $server] 0]
  }
  if {[catch {close $server} message options]} {
    puts "ended by: [lindex [dict get $options -errorcode] 0] [lindex [dict get $options -errorcode] 2]"
  } else {
    puts "ended by: exit 0"
  }
  puts "refusals told: [refusalsTold]"
  puts "other lines: [expr {$others eq {} ? {none} : $others}]"
  if {$during eq "save"} {
    puts "temporary files after: [llength [glob -nocomplain -directory $dir -types {f hidden} .old*]]"
    puts "compressor gone: [waitFor {![file exists /proc/$compressor]}]"
  }
}
endPeer
