# The streaming server with a client that floods small packets from before a
# well-behaved one connects: the listener and the clients take turns, one
# packet a pass, so the later client is served as often as the flooding one
# and the flooding one is still served. Judged by counting passes and
# packets, which holds however busy the machine is: 100 marks that the later
# client sends at once, with flood packets always waiting, are handled with
# one flood packet between two of them; and in batches of round trips beside
# the flood, the flooding client is served between any two requests of the
# other. How fast the round trips go beside the flood is for
# streaming_server_bench to tell.
source [file join [file dirname [info script]] zrvp_peer.tcl]

set handled 0
set sent 0
set marks 0
.zrvp_server.setjointattachmentschangedproc {incr ::handled}
.zrvp_server.setmarkproc {incr ::marks}
puts [.zrvp_server.setislistening 1]

# At least 5000 flood packets sent and not yet handled. The server goes on
# taking them while the peer sends, so on a busy machine one sending may not
# be enough.
proc keepFlooding {} {
  while {$::sent - $::handled < 5000} {
    peerServing flood 0 10000
    incr ::sent 10000
  }
}
# Every flood packet sent is handled.
proc drain {} {
  while {$::handled < $::sent} {
    .zrvp_server.checkforevent 0
  }
}
# The bytes of a mark packet of that frame, as hex words.
proc markPacket {frame} {
  binary scan [binary format SaaIc 7 m s $frame 0] H* hex
  regexp -all -inline .. $hex
}

puts "-- a client floods; another connects after it"
puts [peer connect]
puts [peerServing recv 0 4]
keepFlooding
while {$handled < 1000} {
  .zrvp_server.checkforevent 0
}
puts [peer connect]
puts [peerServing recv 1 4]

puts "-- 100 marks sent at once beside the flood"
keepFlooding
set bytes {}
for {set i 1} {$i <= 100} {incr i} {
  lappend bytes {*}[markPacket $i]
}
puts [peer send 1 {*}$bytes]
set before $handled
set passes 0
while {$marks < 100 && $passes < 100000} {
  .zrvp_server.checkforevent 0
  incr passes
}
set between [expr {$handled - $before}]
puts "marks handled: $marks, last frame [.zrvp_server.lastmarkframe]"
puts "flood packets handled meanwhile, about one a mark: [expr {$between >= 90 && $between <= 110 ? 1 : $between}]"

puts "-- ten batches of 100 round trips ('b' answered by '0') beside the flood"
set failed {}
set starved 0
for {set i 0} {$i < 10} {incr i} {
  keepFlooding
  set before $handled
  set answer [peerServing roundtrips 1 100 00 01 62]
  if {![string match "100 round trips in *" $answer]} {
    set failed $answer
    break
  }
  # The flooding client's turn comes between two requests of the other, but
  # need not come before the first or after the last.
  if {$handled - $before < 99} {
    incr starved
  }
}
puts "round trips: [expr {$failed eq {} ? {done} : $failed}]"
puts "batches in which the flooding client was not served between two round trips: $starved"
drain
puts [peer close 0]
puts [peer close 1]
endPeer
