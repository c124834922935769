# Frames of 120 channel values from the ZRVP test peer (tests/support/zrvp_peer.py),
# playing the server, to .zrvp_client polled with "checkforevent 1" and a frame
# script that counts them, beside a second peer that receives and parses the
# same stream in Python: frames/s and µs per frame of each, best and median of
# interleaved rounds, and their ratio; then the cost of an idle
# "checkforevent 0". Checks that every frame arrived and the last one read is
# the last one sent.
# The client always connects to port 4161: the script runs itself again in a
# network namespace of its own (unshare -rn, loopback only), so that the port
# is free there even while tests hold it outside. Needs python3.
# Usage: ztcl bench/zrvp_client_bench.tcl [frames [rounds]]   (default 100000 5)

if {![info exists env(ZRVP_BENCH_OWN_NET)]} {
  if {[catch {exec unshare -rn sh -c {ip link set lo up}} why]} {
    puts "no network namespace of our own ($why): port 4161 must be free"
  } else {
    set env(ZRVP_BENCH_OWN_NET) 1
    set self [list [info nameofexecutable] [file normalize [info script]] {*}$argv]
    exit [catch {exec unshare -rn sh -c {ip link set lo up && exec "$@"} sh {*}$self >@stdout 2>@stderr}]
  }
}

set frames [expr {$argc > 0 ? [lindex $argv 0] : 100000}]
set rounds [expr {$argc > 1 ? [lindex $argv 1] : 5}]
set channels 120
set python [auto_execok python3]
set peerScript [file normalize [file join [file dirname [info script]] .. tests support zrvp_peer.py]]

proc startPeer {} {
  set peer [open |[list {*}$::python $::peerScript 2>@stderr] r+]
  fconfigure $peer -buffering line
  return $peer
}
proc ask {peer args} {
  puts $peer [join $args]
  if {[gets $peer line] < 0} { error "the ZRVP peer ended" }
  return $line
}
proc report {what times} {
  set sorted [lsort -real $times]
  set best [lindex $sorted 0]
  set median [lindex $sorted [expr {[llength $sorted] / 2}]]
  set count [expr {$::frames - 1}]
  puts [format "  %-32s %9.0f / %9.0f frames/s  %6.2f / %6.2f us/frame" $what [expr {1e6 * $count / $best}] \
          [expr {1e6 * $count / $median}] [expr {double($best) / $count}] [expr {double($median) / $count}]]
  return [list $best $median]
}

.zrvp_client.seterrorproc { error "client: [.zrvp_client.lasterror]" }
set sender [startPeer]
ask $sender listen
.zrvp_client.connect 127.0.0.1
ask $sender accept
# The greeting, then an animation without joints that announces the channels.
ask $sender send 0 7a 72 76 70 00 07 61 [format "%02x %02x" [expr {$channels >> 8}] [expr {$channels & 255}]] 00 00 00 00
.zrvp_client.checkforevent 1
.zrvp_client.checkforevent 1
set receiver [startPeer]
ask $receiver connect
ask $sender accept

.zrvp_client.setframereceivedproc {
  if {[incr count] == 1} { set first [clock microseconds] }
}
# One round of each, interleaved: the times in µs from the first frame to the last.
set clientTimes {}
set pythonTimes {}
for {set round 0} {$round < $rounds} {incr round} {
  set count 0
  puts $sender "frames 0 1 $frames $channels"
  while {$count < $frames} {
    .zrvp_client.checkforevent 1
  }
  lappend clientTimes [expr {[clock microseconds] - $first}]
  gets $sender
  if {[.zrvp_client.lastframereceived] != $frames} {
    error "the last frame read was [.zrvp_client.lastframereceived], not $frames"
  }

  puts $sender "frames 1 1 $frames $channels"
  set line [ask $receiver count 0 $frames]
  gets $sender
  if {![regexp {^counted \d+ frames in ([0-9.]+) s$} $line -> seconds]} {
    error "the Python receiver: $line"
  }
  lappend pythonTimes [expr {$seconds * 1e6}]
}

puts "ZRVP client: $frames frames of $channels channels from the test peer over loopback;\
      best / median of $rounds interleaved rounds"
lassign [report ".zrvp_client, a frame script counts" $clientTimes] clientBest clientMedian
lassign [report "Python receiver, parsing each" $pythonTimes] pythonBest pythonMedian
puts [format "  %-32s %9.2f / %9.2f" "client/Python (speed)" [expr {double($pythonBest) / $clientBest}] \
        [expr {double($pythonMedian) / $clientMedian}]]
set idle [lindex [time {.zrvp_client.checkforevent 0} 100000] 0]
puts [format "  %-32s %9.3f us/call" "idle checkforevent 0" $idle]

.zrvp_client.disconnect
foreach peer [list $receiver $sender] {
  puts $peer quit
  close $peer
}
