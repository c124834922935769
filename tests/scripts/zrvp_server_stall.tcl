# The streaming server with one client that drips a packet a byte at a time
# and one that behaves: no pass waits on the dripping one, the other is served
# at once, and the dripping one is closed once it has stayed inside one packet
# for 5 s.
source [file join [file dirname [info script]] zrvp_peer.tcl]
source [file join [file dirname [info script]] time_scale.tcl]

proc hexWords {bytes} {
  binary scan $bytes H* h
  regexp -all -inline .. $h
}
proc markPacket {frame} {
  set body [concat 6d 73 [hexWords [binary format I $frame]] 00]
  concat [hexWords [binary format S [llength $body]]] $body
}

set marks 0
.zrvp_server.setmarkproc {incr marks}
.zrvp_server.setclientdisconnectedproc {puts "script: disconnected"}
puts [.zrvp_server.setislistening 1]
.zrvp_server.setisonline 1

puts "-- two clients, greeted and told online"
foreach n {0 1} {
  puts [peer connect]
  .zrvp_server.checkforevent 1
  puts [peer recv $n 7]
}

puts "-- the first drips a packet of 1000 bytes; the second sends 200 marks"
set begun [clock milliseconds]
peer send 0 03 e8 6d
# A pass that waited on the dripping client would take seconds, and every
# pass would; a loaded machine may hold back a pass or two, for less than a
# twentieth of the 5 s limit.
set slowUs [expr {1000 * min([scaled 250], 1000)}]
set slow 0
set passes 0
for {set i 1} {$i <= 200} {incr i} {
  peer send 0 00
  peer send 1 {*}[markPacket $i]
  while {$marks < $i && $passes < 100000} {
    incr passes
    set us [lindex [time {.zrvp_server.checkforevent 0}] 0]
    if {$us >= $slowUs} { incr slow }
  }
}
puts "marks handled: $marks, last frame [.zrvp_server.lastmarkframe]"
puts "slow passes: [expr {$slow <= 2 ? {at most 2} : $slow}]"
# A request of the second is answered at once.
peer send 1 00 01 62
.zrvp_server.checkforevent 0
puts "reply: [peer packet 1]"

puts "-- the first stays inside its packet: closed 5 s after it began"
peer send 0 00
while {[clock milliseconds] - $begun < 4000} {
  .zrvp_server.checkforevent 0
  after 50
}
puts "still open after 4 s: [peer quiet 0 10]"
# A waiting pass ends when the packet passes the limit.
.zrvp_server.checkforevent 1
set took [expr {[clock milliseconds] - $begun}]
puts "closed 5 s after, late by scheduling noise at most: [expr {$took >= 5000 && $took < 5000 + [scaled 2000]}]"
puts [peer eof 0]
peer send 1 {*}[markPacket 999]
.zrvp_server.checkforevent 1
puts "the second is still served: mark [.zrvp_server.lastmarkframe]"
puts [peer close 1]
.zrvp_server.checkforevent 1
endPeer
