# Where .zrvp_server listens, and how a listener that cannot open is reported.
# Arguments: the peer's interpreter and script, then "address" or "taken".
source [file join [file dirname [info script]] zrvp_peer.tcl]

proc failed {} { puts "error script: '[.zrvp_server.lasterror]'" }
.zrvp_server.seterrorproc failed

switch [lindex $argv 2] {
  address {
    try {.zrvp_server.setislistening 1}
    puts "listening on: [peer listening 4161 [pid]]"
  }
  taken {
    # The port is held on loopback; binding every address conflicts with it.
    set holder [socket -server {apply {{channel args} {close $channel}}} -myaddr 127.0.0.1 4161]
    try {.zrvp_server.setislistening 1}
    close $holder
    puts "listening on: [peer listening 4161 [pid]]"
    try {.zrvp_server.setislistening 1}
  }
}
puts "last error afterwards: '[.zrvp_server.lasterror]'"
endPeer
