# The streaming server object .zrvp_server, driven by a ZRVP peer on port 4161.
source [file join [file dirname [info script]] zrvp_peer.tcl]

puts "methods: [llength [info commands ZRVPServer:*]]"
try {.zrvp_server.setislistening 1 2}
try {ZRVPServer:lasterror .zrvp_client}
try {.zrvp_server.checkforevent maybe}
try {.zrvp_server.setisonline yes please}
puts "before any mark: '[.zrvp_server.lastmarktype]' '[.zrvp_server.lastmarkframe]' '[.zrvp_server.lastmarkdesc]'"
puts "last error outside the error script: '[.zrvp_server.lasterror]'"
# No listener and no client: a waiting pass has nothing to wait for.
try {.zrvp_server.checkforevent 1}

proc connected {} { puts "script: connected" }
proc disconnected {} { puts "script: disconnected" }
proc beginStreaming {} { puts "script: begin streaming" }
proc endStreaming {} { puts "script: end streaming" }
proc attachments {} { puts "script: attachments changed" }
proc mark {} {
  puts "script: mark '[.zrvp_server.lastmarktype]' '[.zrvp_server.lastmarkframe]' '[.zrvp_server.lastmarkdesc]'"
}
.zrvp_server.setclientconnectedproc connected
.zrvp_server.setclientdisconnectedproc disconnected
.zrvp_server.setbeginstreamingproc beginStreaming
.zrvp_server.setendstreamingproc endStreaming
.zrvp_server.setjointattachmentschangedproc attachments

try {.zrvp_server.setislistening 1}
try {.zrvp_server.setislistening on}
puts "listening on: [peer listening 4161 [pid]]"

puts "-- a client of an offline server: the greeting and nothing more"
puts [peer connect]
.zrvp_server.checkforevent 1
puts [peer recv 0 4]
puts [peer quiet 0]

puts "-- online once, then offline"
.zrvp_server.setisonline 1
.zrvp_server.setisonline true
puts [peer recv 0 3]
puts [peer quiet 0]
.zrvp_server.setisonline 0
puts [peer recv 0 3]

puts "-- streaming asked while offline"
peer send 0 00 01 62
.zrvp_server.checkforevent 1
puts [peer recv 0 3]
.zrvp_server.setisonline 1
puts [peer recv 0 6]
puts [peer quiet 0]
peer send 0 00 01 65
.zrvp_server.checkforevent 1
puts [peer recv 0 3]
peer send 0 00 01 62
.zrvp_server.checkforevent 1
puts [peer recv 0 3]

puts "-- marks"
# A mark while no mark script is set is not kept.
peer send 0 00 0c 6d 73 00 00 00 07 66 69 72 73 74 00
.zrvp_server.checkforevent 1
puts "unkept: '[.zrvp_server.lastmarktype]' '[.zrvp_server.lastmarkframe]' '[.zrvp_server.lastmarkdesc]'"
.zrvp_server.setmarkproc mark
peer send 0 00 0c 6d 73 00 00 00 2a 68 65 6c 6c 6f 00
.zrvp_server.checkforevent 1
# An empty script still keeps the mark; the frame reads as a signed number.
.zrvp_server.setmarkproc ""
peer send 0 00 07 6d 65 ff ff ff ff 00
.zrvp_server.checkforevent 1
puts "kept: '[.zrvp_server.lastmarktype]' '[.zrvp_server.lastmarkframe]' '[.zrvp_server.lastmarkdesc]'"

puts "-- a second client runs no connected script"
puts [peer connect]
.zrvp_server.checkforevent 1
puts [peer recv 1 7]

puts "-- attachments, and hook scripts"
peer send 1 00 0a 6a 68 61 6e 64 00 63 75 70 00
.zrvp_server.checkforevent 1
.zrvp_server.setjointattachmentschangedproc {
  try {.zrvp_server.checkforevent 0}
  try {.zrvp_server.lastmarktype}
}
peer send 1 00 07 6a 68 61 6e 64 00 00
.zrvp_server.checkforevent 1
# A failing script is silent; its message is the result of the call.
.zrvp_server.setjointattachmentschangedproc {error "hook failed"}
peer send 1 00 07 6a 66 6f 6f 74 00 00
try {.zrvp_server.checkforevent 1}
try {.zrvp_server.checkforevent 0}

puts "-- retrieving while a client streams"
peer send 1 00 01 72
.zrvp_server.checkforevent 1
# While a retrieving client is recorded, an end request gets no answer.
peer send 0 00 01 65
.zrvp_server.checkforevent 1
puts [peer quiet 0]

puts "-- an empty packet closes its client"
peer send 1 00 00
.zrvp_server.checkforevent 1
puts [peer eof 1]

puts "-- the last client to leave"
.zrvp_server.setislistening 0
puts "listening on: [peer listening 4161 [pid]]"
peer close 0
.zrvp_server.checkforevent 1
try {.zrvp_server.checkforevent 1}
endPeer
