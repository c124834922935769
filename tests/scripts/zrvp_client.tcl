# The streaming client object .zrvp_client, talking to a ZRVP peer that plays
# the server on port 4161.
source [file join [file dirname [info script]] zrvp_peer.tcl]

# Packet bytes as hex words: big-endian numbers, floats, zero-terminated
# strings, joint records (rotation order x y z, no transforms, zero triples)
# and whole packets with their length field.
proc hexWords {bytes} {
  binary scan $bytes H* h
  regexp -all -inline .. $h
}
proc u16 {n} { hexWords [binary format S $n] }
proc u32 {n} { hexWords [binary format I $n] }
proc f32 {x} { hexWords [binary format R $x] }
proc str {s} { concat [hexWords [encoding convertto utf-8 $s]] 00 }
proc joint {name parent} {
  set record [concat [str $name] 78 79 7a [u16 0] [lrepeat 24 00] [str $parent]]
  concat [u16 [llength $record]] $record
}
proc packet {letter args} {
  set body [concat [hexWords $letter] {*}$args]
  concat [u16 [llength $body]] $body
}
proc serve {args} { peer send [lindex $args 0] [packet {*}[lrange $args 1 end]] }
proc state {} {
  puts "active [.zrvp_client.isactive], online [.zrvp_client.isonline], streaming [.zrvp_client.isstreaming]"
}
proc kept {} {
  puts "kept: frame [.zrvp_client.lastframereceived] '[.zrvp_client.lastchannelvalues]',\
        roots '[.zrvp_client.lastrootjoints]',\
        attached '[.zrvp_client.lastattachedjoint]' '[.zrvp_client.lastattachedobject]'"
}
# A new connection to the peer, greeted: the peer's number for it.
proc reconnect {} {
  .zrvp_client.connect 127.0.0.1
  set n [lindex [peer accept] 1]
  peer send $n 7a 72 76 70
  .zrvp_client.checkforevent 1
  return $n
}

puts "methods: [llength [info commands ZRVPClient:*]]"
kept
puts "last error: '[.zrvp_client.lasterror]'"
state
try {.zrvp_client.connect}
try {.zrvp_client.sendmark Start 1 x}
try {.zrvp_client.sendmark start x y}
try {.zrvp_client.checkforevent maybe}
try {ZRVPClient:isactive .zrvp_server}
try {.zrvp_client.beginstreaming}
try {.zrvp_client.endstreaming}
try {.zrvp_client.jointattached hand cup}
# A closed client polls quietly, also when asked to wait.
try {.zrvp_client.checkforevent 1}
try {.zrvp_client.disconnect}

proc failed {} { puts "error script: '[.zrvp_client.lasterror]'" }
.zrvp_client.seterrorproc failed
puts "-- nothing listening"
try {.zrvp_client.connect 127.0.0.1}

puts "-- a server: the connection, then the greeting"
puts [peer listen]
try {.zrvp_client.connect 127.0.0.1}
try {.zrvp_client.connect 127.0.0.1}
puts [peer accept]
state
# Joint attachments go out before the greeting has arrived.
try {.zrvp_client.jointattached hand ""}
puts [peer recv 0 9]
try {.zrvp_client.checkforevent 0}
.zrvp_client.setconnectionestablishedproc {puts "script: connection established"}
peer send 0 7a 72 76 70
try {.zrvp_client.checkforevent 0}
try {.zrvp_client.checkforevent 0}

puts "-- online, and streaming once the server says so"
.zrvp_client.setonlinechangedproc {puts "script: online [.zrvp_client.isonline]"}
try {.zrvp_client.beginstreaming}
peer send 0 00 01 31
try {.zrvp_client.checkforevent 1}
try {.zrvp_client.beginstreaming}
puts [peer recv 0 3]
state
peer send 0 00 01 62
.zrvp_client.checkforevent 1
state

puts "-- animations and frames"
# Without scripts, nothing is kept.
serve 0 a [u16 1] [u16 1] [joint lost ""] [u16 1]
serve 0 f [u32 3] [f32 9] 00
serve 0 j [str hand] [str cup]
.zrvp_client.checkforevent 1
.zrvp_client.checkforevent 1
.zrvp_client.checkforevent 1
kept
.zrvp_client.setanimationchangedproc {puts "script: animation, roots [.zrvp_client.lastrootjoints]"}
.zrvp_client.setframereceivedproc {
  puts "script: frame [.zrvp_client.lastframereceived]: [.zrvp_client.lastchannelvalues]"
}
.zrvp_client.setattachjointproc {
  puts "script: attached '[.zrvp_client.lastattachedjoint]' '[.zrvp_client.lastattachedobject]'"
}
serve 0 a [u16 3] [u16 2] [joint root ""] [joint arm root] [u16 2]
serve 0 f [u32 7] [f32 0.5] [f32 1e6] [f32 -2] 00
# An animation of 3 joints over two packets: frames keep the old channel
# count until the last joint has come.
serve 0 a [u16 4] [u16 2] [joint hip ""] [joint {left knee} hip] [u16 3]
serve 0 f [u32 8] [f32 1] [f32 2] [f32 3] 00
serve 0 A [u16 1] [joint {big toe} ""]
serve 0 f [u32 9] [f32 1] [f32 2] [f32 3] [f32 4] 00
serve 0 f [u32 2147483648] [f32 0] [f32 0] [f32 0] [f32 0] 00
serve 0 j [str hand] [str {}]
for {set i 0} {$i < 8} {incr i} {
  .zrvp_client.checkforevent 1
}

puts "-- marks and attachments to the server"
try {.zrvp_client.sendmark start 42 hello}
puts [peer recv 0 14]
try {.zrvp_client.sendmark end -1 ""}
puts [peer recv 0 9]
# The longest description and names still fit a packet; one byte more is refused.
set long [string repeat d 65528]
try {.zrvp_client.sendmark start 1 $long}
puts [peer packet 0]
try {.zrvp_client.sendmark start 1 ${long}d}
set names [string repeat n 65530]
try {.zrvp_client.jointattached $names ab}
puts [peer packet 0]
try {.zrvp_client.jointattached $names abc}
puts [peer quiet 0]
state

puts "-- hook scripts that fail or poll"
.zrvp_client.setonlinechangedproc {error "hook failed"}
peer send 0 00 01 30
try {.zrvp_client.checkforevent 1}
foreach script {{return "from return"} break continue} {
  .zrvp_client.setonlinechangedproc $script
  peer send 0 00 01 31
  .zrvp_client.checkforevent 1
}
.zrvp_client.setonlinechangedproc {try {.zrvp_client.checkforevent 0}}
peer send 0 00 01 31
try {.zrvp_client.checkforevent 1}
# An empty packet is reported; the connection stays.
peer send 0 00 00
try {.zrvp_client.checkforevent 1}
state

puts "-- a hook script that replaces itself, and one run inside a procedure"
.zrvp_client.setonlinechangedproc {
  .zrvp_client.setonlinechangedproc {puts "script: the replacement"}
  puts "script: replaced, still running"
}
foreach i {1 2} {
  peer send 0 00 01 31
  .zrvp_client.checkforevent 1
}
proc pollHere {} {
  set local "a local of the procedure"
  .zrvp_client.checkforevent 1
}
.zrvp_client.setonlinechangedproc {puts "script: sees $local"}
foreach i {1 2} {
  peer send 0 00 01 31
  pollHere
}

puts "-- a hook script that disconnects"
.zrvp_client.setonlinechangedproc {
  puts "script: online [.zrvp_client.isonline], disconnecting"
  .zrvp_client.disconnect
}
peer send 0 00 01 30
try {.zrvp_client.checkforevent 1}
state
puts [peer eof 0]
kept

puts "-- a new connection drops the half-received animation"
.zrvp_client.setonlinechangedproc {puts "script: online [.zrvp_client.isonline]"}
set n [reconnect]
serve $n a [u16 5] [u16 2] [joint a ""] [joint b a] [u16 3]
.zrvp_client.checkforevent 1
.zrvp_client.disconnect
set n [reconnect]
serve $n A [u16 1] [joint c ""]
serve $n f [u32 10] [f32 1] [f32 2] [f32 3] [f32 4] 00
.zrvp_client.checkforevent 1
.zrvp_client.checkforevent 1

puts "-- failed sends"
proc failedSend {} {
  puts "error script: '[regsub {(socket: ).*} [.zrvp_client.lasterror] {\1...}]'"
}
.zrvp_client.seterrorproc failedSend
peer close $n
for {set i 0} {$i < 100 && [.zrvp_client.isactive]} {incr i} {
  .zrvp_client.sendmark start $i x
  after 5
}
state
.zrvp_client.seterrorproc failed
# sendmark tries even without a connection.
try {.zrvp_client.sendmark end 1 x}
# A server that reads nothing: the output queue fills up.
set n [reconnect]
for {set i 0} {$i < 2000 && [.zrvp_client.isactive]} {incr i} {
  .zrvp_client.sendmark start $i $long
}
state

puts "-- a wrong greeting"
try {.zrvp_client.connect 127.0.0.1}
set n [lindex [peer accept] 1]
peer send $n 5a 52 56 50
try {.zrvp_client.checkforevent 1}
state
kept
endPeer
