# .zrvp_server and .zrvp_client of one ztcl talk to each other over loopback:
# each side's scripts see what the other side does.

proc server {what} { puts "server script: $what" }
proc client {what} { puts "client script: $what" }
# Scripts that replace themselves run to their end.
.zrvp_server.setclientconnectedproc {
  .zrvp_server.setclientconnectedproc {server "another client connected"}
  server "client connected"
}
.zrvp_server.setclientdisconnectedproc {server "client disconnected"}
.zrvp_server.setbeginstreamingproc {server "begin streaming"}
.zrvp_server.setendstreamingproc {server "end streaming"}
.zrvp_server.setjointattachmentschangedproc {server "attachments changed"}
.zrvp_server.setmarkproc {
  server "mark [.zrvp_server.lastmarktype] [.zrvp_server.lastmarkframe] '[.zrvp_server.lastmarkdesc]'"
}
.zrvp_client.seterrorproc {client "error '[.zrvp_client.lasterror]'"}
.zrvp_client.setconnectionestablishedproc {
  .zrvp_client.setconnectionestablishedproc {client "connection established again"}
  client "connection established"
}
.zrvp_client.setonlinechangedproc {client "online [.zrvp_client.isonline]"}

proc state {} {
  puts "client: active [.zrvp_client.isactive], online [.zrvp_client.isonline],\
        streaming [.zrvp_client.isstreaming]"
}

puts "listening: [.zrvp_server.setislistening 1]"
puts "connect: [.zrvp_client.connect 127.0.0.1]"
.zrvp_server.checkforevent 1
puts "greeting: [.zrvp_client.checkforevent 1]"
state

.zrvp_server.setisonline 1
.zrvp_client.checkforevent 1
.zrvp_client.beginstreaming
.zrvp_server.checkforevent 1
state
.zrvp_client.checkforevent 1
state

.zrvp_client.sendmark start 120 {take two}
.zrvp_server.checkforevent 1
.zrvp_client.sendmark end 480 ""
.zrvp_server.checkforevent 1
.zrvp_client.jointattached hand cup
.zrvp_server.checkforevent 1

.zrvp_client.endstreaming
.zrvp_server.checkforevent 1
.zrvp_client.checkforevent 1
state

.zrvp_server.setisonline 0
.zrvp_client.checkforevent 1
.zrvp_client.disconnect
.zrvp_server.checkforevent 1
state
.zrvp_server.setislistening 0
