# The streaming server with a client that floods small packets from before a
# well-behaved one connects: the listener and the clients take turns, so the
# later client's round trips go about as fast as with a server to itself, and
# the flooding client is still served. (streaming_server_bench gives the
# figures; the bound here leaves room for a loaded machine.)
source [file join [file dirname [info script]] zrvp_peer.tcl]

# The shortest of ten batches of 100 round trips ('b' answered by '0') of
# connection n, in seconds; the peer's answer when a batch failed.
proc bestBatch {n} {
  set best {}
  for {set i 0} {$i < 10} {incr i} {
    set answer [peerServing roundtrips $n 100 00 01 62]
    if {![regexp {^100 round trips in ([0-9.]+) s$} $answer -> seconds]} {
      return $answer
    }
    if {$best eq {} || $seconds < $best} {
      set best $seconds
    }
  }
  return $best
}

set handled 0
.zrvp_server.setjointattachmentschangedproc {incr ::handled}
puts [.zrvp_server.setislistening 1]

puts "-- a client with the server to itself"
puts [peer connect]
puts [peerServing recv 0 4]
set alone [bestBatch 0]
puts "round trips: [expr {[string is double -strict $alone] ? {done} : $alone}]"
puts [peer close 0]

puts "-- a client floods small packets; another connects after it"
puts [peer connect]
puts [peerServing recv 1 4]
puts [peer flood 1]
while {$handled < 10000} {
  .zrvp_server.checkforevent 0
}
puts [peer connect]
puts [peerServing recv 2 4]
set before $handled
set flooded [bestBatch 2]
puts "round trips: [expr {[string is double -strict $flooded] ? {done} : $flooded}]"
puts "the flooding client served meanwhile: [expr {$handled - $before >= 1000}]"
if {[string is double -strict $alone] && [string is double -strict $flooded]} {
  # The best batches of both, so that a passing load on the machine counts less.
  puts "within a factor of 4 of the client alone: [expr {$flooded < 4 * $alone}]"
}
puts [peerServing unflood 1]
puts [peer reset 1]
puts [peer close 2]
endPeer
