# 200 connections at once to the streaming server: one pass greets 64, the
# client cap, and closes the other 136 at once; none is left waiting. A client
# that has said nothing for 5 s gives its slot to a newcomer; one that sent a
# packet keeps its slot however quiet it stays. On standard error each kind
# has one line a second: the first refusal, then the 135 held back with it,
# told once refusals have been quiet for a second; the first silent client
# closed and, after 5 s, the next refusal; and, when the server goes, what
# the last burst held back.
source [file join [file dirname [info script]] zrvp_peer.tcl]
source [file join [file dirname [info script]] time_scale.tcl]

puts [.zrvp_server.setislistening 1]
puts "-- 200 connections before a pass"
puts [peerServing burst 200]
puts "the first 64: [peerServing sort 0 64 [scaled 1000]]"
puts "the other 136: [peerServing sort 64 136 [scaled 1000]]"

puts "-- half of the 64 send a packet; 40 more come after 5 s"
for {set n 0} {$n < 32} {incr n} {
  peer send $n 00 01 52
}
set t0 [clock milliseconds]
while {[clock milliseconds] - $t0 < 5200} {
  .zrvp_server.checkforevent 0
  after 10
}
puts [peerServing burst 40]
puts "the first 32 newcomers: [peerServing sort 200 32 [scaled 1000]]"
puts "the other 8: [peerServing sort 232 8 [scaled 1000]]"
set kept 0
for {set n 0} {$n < 32} {incr n} {
  if {[peer quiet $n 0] eq "quiet"} {
    incr kept
  }
}
set closed 0
for {set n 32} {$n < 64} {incr n} {
  if {[peer eof $n] eq "eof"} {
    incr closed
  }
}
puts "of the first 64, those that spoke still connected: $kept, the silent ones closed: $closed"
endPeer
