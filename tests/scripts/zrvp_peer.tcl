# Drives the ZRVP test peer (tests/support/zrvp_peer.py), started with the
# interpreter and peer script given as the first two script arguments: each
# call of `peer` sends one command line and answers the peer's one-line reply.
lassign $argv zrvpPython zrvpPeerScript
set zrvpPeer [open |[list $zrvpPython $zrvpPeerScript 2>@stderr] r+]
fconfigure $zrvpPeer -buffering line

proc peer {args} {
  global zrvpPeer
  puts $zrvpPeer [join $args]
  if {[gets $zrvpPeer line] < 0} {
    error "the ZRVP peer ended"
  }
  return $line
}

# As peer, with the streaming server's passes (checkforevent 0) run until the
# answer comes, for commands that need the server meanwhile.
proc peerServing {args} {
  global zrvpPeer
  puts $zrvpPeer [join $args]
  fconfigure $zrvpPeer -blocking 0
  while {[gets $zrvpPeer line] < 0} {
    if {[eof $zrvpPeer]} {
      fconfigure $zrvpPeer -blocking 1
      error "the ZRVP peer ended"
    }
    .zrvp_server.checkforevent 0
  }
  fconfigure $zrvpPeer -blocking 1
  return $line
}

proc endPeer {} {
  global zrvpPeer
  puts $zrvpPeer quit
  close $zrvpPeer
}

# Runs the script and prints its code and result.
proc try {script} {
  set code [catch {uplevel 1 $script} result]
  puts "$script -> $code: $result"
}
