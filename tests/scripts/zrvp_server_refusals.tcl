# Every connection the streaming server refuses is counted on its standard
# error: 70 connections at once to a server in a second ztcl (64 are served),
# then 10 more, then the server stops listening. The first refusal has its
# line at once; the others are told by a later line of the kind, on a line of
# their own once refusals have been quiet for a second, or when the server
# stops listening. Arguments: the peer's interpreter and script, and the ztcl
# to serve with.
source [file join [file dirname [info script]] zrvp_peer.tcl]
source [file join [file dirname [info script]] time_scale.tcl]
source [file join [file dirname [info script]] zrvp_refusals.tcl]
lassign $argv - - ztcl

# The server runs passes until a line comes on its standard input: "close"
# closes its listener and answers "closed"; anything else ends it.
set f [open server.tcl w]
puts $f {
  .zrvp_server.seterrorproc {}
  puts "listening [.zrvp_server.setislistening 1]"
  flush stdout
  fconfigure stdin -blocking 0
  while {1} {
    for {set i 0} {$i < 100} {incr i} {
      .zrvp_server.checkforevent 0
    }
    after 2  ;# leaves the machine to the peer between rounds of passes
    if {[gets stdin line] < 0} {
      if {[eof stdin]} break
      continue
    }
    if {$line ne "close"} break
    .zrvp_server.setislistening 0
    puts closed
    flush stdout
  }
}
close $f
set server [open |[list $ztcl server.tcl 2> server.err] r+]
fconfigure $server -buffering line
puts [gets $server]

# Waits until the lines tell `want` refusals, 30 s at most (scaled); the refusals told.
proc waitTold {want} {
  set deadline [expr {[clock milliseconds] + [scaled 30000]}]
  while {[set told [refusalsTold]] < $want && [clock milliseconds] < $deadline} {
    after 20
  }
  return $told
}

puts "-- 70 connections: 64 served, 6 refused"
puts [peer burst 70]
puts "the first 64: [peer sort 0 64 [scaled 10000]]"
puts "the other 6: [peer sort 64 6 [scaled 10000]]"
# A client that spoke keeps its slot, however long the wait below takes.
for {set n 0} {$n < 64} {incr n} {
  peer send $n 00 01 52
}
puts "refusals told once they have been quiet: [waitTold 6]"

puts "-- 10 more connections, all refused, and the server stops listening"
puts [peer burst 10]
puts "the 10: [peer sort 70 10 [scaled 10000]]"
puts $server close
puts [gets $server]
puts "refusals told when it stopped listening: [refusalsTold]"
puts $server stop
close $server
puts "refusals told in all: [refusalsTold]"
puts "other lines: [expr {$others eq {} ? {none} : $others}]"
endPeer
