# The streaming server with a client that floods small packets from before a
# well-behaved one connects: the listener and the clients take turns, so the
# later client's round trips go about as fast as when the flooding client is
# quiet, and the flooding client is still served, at least once between two
# requests of the other. Batches of round trips with the flood and without it
# take turns, so that a load on the machine weighs on both alike; the bound on
# their ratio leaves room for a loaded machine (streaming_server_bench gives
# the figures).
source [file join [file dirname [info script]] zrvp_peer.tcl]

set handled 0
set sent 0
.zrvp_server.setjointattachmentschangedproc {incr ::handled}
puts [.zrvp_server.setislistening 1]

# Flood packets sent and not yet handled stay above 5000.
proc keepFlooding {} {
  if {$::sent - $::handled < 5000} {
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
# 100 round trips ('b' answered by '0') of connection 1, in seconds; the
# peer's answer when they failed.
proc batch {} {
  set answer [peerServing roundtrips 1 100 00 01 62]
  if {![regexp {^100 round trips in ([0-9.]+) s$} $answer -> seconds]} {
    return $answer
  }
  return $seconds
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

puts "-- ten batches of 100 round trips with the flood, ten without"
set failed {}
set starved 0
set alone {}
set flooded {}
for {set i 0} {$i < 10 && $failed eq {}} {incr i} {
  drain
  set seconds [batch]
  if {![string is double -strict $seconds]} {
    set failed $seconds
    break
  }
  lappend alone $seconds
  keepFlooding
  set before $handled
  set seconds [batch]
  if {![string is double -strict $seconds]} {
    set failed $seconds
    break
  }
  lappend flooded $seconds
  if {$handled - $before < 100} {
    incr starved
  }
}
puts "round trips: [expr {$failed eq {} ? {done} : $failed}]"
puts "batches in which the flooding client was served less than once a round trip: $starved"
if {$failed eq {}} {
  # Each batch with the flood against the one without it just before.
  set ratios {}
  foreach a $alone f $flooded {
    lappend ratios [expr {$f / $a}]
  }
  set median [lindex [lsort -real $ratios] 5]
  puts "median batch with the flood within a factor of 4 of the one without: [expr {$median < 4}]"
}
drain
puts [peer close 0]
puts [peer close 1]
endPeer
