# Frames of 120 channel values from the ZRVP test peer (tests/support/zrvp_peer.py),
# playing the server on port 4161, to .zrvp_client polled with
# "checkforevent 1" and a frame script that counts them; prints frames/s and
# µs per frame beside a second peer that receives and parses the same stream
# in Python, and the cost of an idle "checkforevent 0". Checks that every
# frame arrived and the last one read is the last one sent.
# Needs port 4161 free and python3.
# Usage: ztcl bench/zrvp_client_bench.tcl [frames]   (default 100000)

set frames [expr {$argc > 0 ? [lindex $argv 0] : 100000}]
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
proc report {what count microseconds} {
  puts [format "  %-34s %9.0f frames/s  %7.2f us/frame" $what [expr {1e6 * $count / $microseconds}] \
          [expr {double($microseconds) / $count}]]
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
set idle [lindex [time {.zrvp_client.checkforevent 0} 100000] 0]

puts "ZRVP client: $frames frames of $channels channels from the test peer over loopback"
set count 0
.zrvp_client.setframereceivedproc {
  if {[incr count] == 1} { set first [clock microseconds] }
}
puts $sender "frames 0 1 $frames $channels"
while {$count < $frames} {
  .zrvp_client.checkforevent 1
}
set took [expr {[clock microseconds] - $first}]
gets $sender
if {[.zrvp_client.lastframereceived] != $frames} {
  error "the last frame read was [.zrvp_client.lastframereceived], not $frames"
}
report ".zrvp_client, a frame script counts" [expr {$frames - 1}] $took

set receiver [startPeer]
ask $receiver connect
ask $sender accept
puts $sender "frames 1 1 $frames $channels"
set line [ask $receiver count 0 $frames]
gets $sender
if {![regexp {^counted \d+ frames in ([0-9.]+) s$} $line -> seconds]} {
  error "the Python receiver: $line"
}
report "Python receiver, parsing each" [expr {$frames - 1}] [expr {$seconds * 1e6}]
puts [format "  %-34s %9.3f us/call" "idle checkforevent 0" $idle]

.zrvp_client.disconnect
foreach peer [list $receiver $sender] {
  puts $peer quit
  close $peer
}
