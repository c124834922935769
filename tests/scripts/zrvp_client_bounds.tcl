# The streaming client never waits past its bounds: on a server that accepts
# and never speaks, on one that stops inside its greeting or a packet, and on
# packets that come in pieces. The peer plays the server on port 4161.
source [file join [file dirname [info script]] zrvp_peer.tcl]

source [file join [file dirname [info script]] time_scale.tcl]

# Runs the script; prints its result and whether it took at least `from` and
# less than `to` milliseconds, counted from `since` (a [clock milliseconds])
# when given, else from the call.
proc timed {script from to {since ""}} {
  set t0 [expr {$since eq "" ? [clock milliseconds] : $since}]
  set result [uplevel 1 $script]
  set took [expr {[clock milliseconds] - $t0}]
  puts "$script -> $result, within bounds: [expr {$took >= $from && $took < $to}]"
}
# The bounds: a call that returns at once takes less than a twentieth of the
# 5 s stall it guards, scheduling noise and all; one that waits out the stall
# ends after it, late by at most scheduling noise. A stall counts from when
# the connection was made or the packet began, before the call that meets it.
set atOnce [expr {min([scaled 250], 1000)}]
set stallEnd [expr {5000 + [scaled 1500]}]

puts "-- a failed connect keeps its reason, also without an error script"
timed {.zrvp_client.connect 127.0.0.1} 0 [scaled 5000]
puts "last error: [.zrvp_client.lasterror]"
.zrvp_client.seterrorproc {puts "error script: [.zrvp_client.lasterror]"}

puts "-- a server that accepts and never greets: the greeting stalls after 5 s"
puts [peer listen]
set connected [clock milliseconds]
timed {.zrvp_client.connect 127.0.0.1} 0 [scaled 5000]
puts [peer accept]
puts "last error: '[.zrvp_client.lasterror]'"
timed {.zrvp_client.checkforevent 0} 0 $atOnce
timed {.zrvp_client.checkforevent 1} 4500 $stallEnd $connected
puts "active [.zrvp_client.isactive], last error: [.zrvp_client.lasterror]"
puts [peer eof 0]

puts "-- a server that sends 2 of the greeting's 4 bytes and stops: the same after 5 s"
set connected [clock milliseconds]
timed {.zrvp_client.connect 127.0.0.1} 0 [scaled 5000]
puts [peer accept]
peer send 1 7a 72
timed {.zrvp_client.checkforevent 0} 0 $atOnce
puts "last error: '[.zrvp_client.lasterror]'"
timed {.zrvp_client.checkforevent 1} 4500 $stallEnd $connected
puts "active [.zrvp_client.isactive], last error: [.zrvp_client.lasterror]"
puts [peer eof 1]

puts "-- a server that greets, then says nothing: a waiting poll gives up after 5 s"
.zrvp_client.connect 127.0.0.1
puts [peer accept]
peer send 2 7a 72
timed {.zrvp_client.checkforevent 0} 0 $atOnce
peer send 2 76 70
.zrvp_client.setconnectionestablishedproc {puts "script: connection established"}
.zrvp_client.checkforevent 1
puts "last error: '[.zrvp_client.lasterror]'"
timed {.zrvp_client.checkforevent 1} 4500 $stallEnd
puts "active [.zrvp_client.isactive]"

puts "-- a packet in pieces is kept between polls"
.zrvp_client.setonlinechangedproc {puts "script: online [.zrvp_client.isonline]"}
peer send 2 00
timed {.zrvp_client.checkforevent 0} 0 $atOnce
peer send 2 01
timed {.zrvp_client.checkforevent 0} 0 $atOnce
peer send 2 31
timed {.zrvp_client.checkforevent 0} 0 $atOnce

puts "-- a server that stops after 6 of 1000 bytes: dropped 5 s after they began, with the reason"
peer send 2 03 e8 31 32 33 34
set begun [clock milliseconds]
timed {.zrvp_client.checkforevent 0} 0 $atOnce
timed {.zrvp_client.checkforevent 1} 4500 $stallEnd $begun
puts "active [.zrvp_client.isactive], online [.zrvp_client.isonline], last error: [.zrvp_client.lasterror]"
puts [peer eof 2]
endPeer
