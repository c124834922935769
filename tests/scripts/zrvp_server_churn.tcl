# Eight peers that connect, send a stray 'e' and a zero-length packet and
# reset, over and over, to a streaming server in a second ztcl: its standard
# error holds at most one line of each kind a second, and a line that follows
# held-back ones tells how many. Arguments: the peer's interpreter and script,
# the ztcl to serve with, and the churn's length in ms (3000 at time scale 1,
# which leaves a loaded machine time for its 300 connections).
source [file join [file dirname [info script]] zrvp_peer.tcl]
source [file join [file dirname [info script]] time_scale.tcl]
lassign $argv - - ztcl churnMs
if {$churnMs eq {}} {
  set churnMs [scaled 3000]
}

# The server runs passes until a line comes on its standard input (or it
# ends), then prints how long it listened.
set f [open server.tcl w]
puts $f {
  .zrvp_server.seterrorproc {}
  .zrvp_server.setisonline 1
  puts "listening [.zrvp_server.setislistening 1]"
  flush stdout
  fconfigure stdin -blocking 0
  set t0 [clock milliseconds]
  while {[gets stdin line] < 0 && ![eof stdin]} {
    for {set i 0} {$i < 100} {incr i} {
      .zrvp_server.checkforevent 0
    }
  }
  puts "listened [expr {[clock milliseconds] - $t0}] ms"
}
close $f
set server [open |[list $ztcl server.tcl 2> server.err] r+]
fconfigure $server -buffering line
puts [gets $server]
set churned [peer churn 8 $churnMs 00 01 65 00 00]
puts $server stop
regexp {listened ([0-9]+) ms} [gets $server] -> listenedMs
close $server
puts "churned more than 300 connections: [expr {[lindex $churned 1] > 300}]"

set f [open server.err]
set lines [split [string trimright [read $f] \n] \n]
close $f
set told 0
foreach line $lines {
  set kind $line
  if {[regexp {^(.*) \(([0-9]+) more like this suppressed\)$} $line -> kind count]} {
    if {$kind eq "packet send error" && $count > 0} {
      set told 1
    }
  }
  dict incr perKind $kind
}
# Each kind has one line at once and at most one in each second after it.
set most [expr {int(ceil($listenedMs / 1000.0)) + 1}]
set over {}
dict for {kind count} $perKind {
  if {$count > $most} {
    lappend over "$kind: $count"
  }
}
puts "kinds with more lines than seconds served and one: [expr {$over eq {} ? {none} : $over}]"
puts "lines within seconds times kinds: [expr {[llength $lines] <= $most * [dict size $perKind]}]"
puts "held-back failed sends told: $told"
endPeer
