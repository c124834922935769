# What the end of a run does with output still buffered: a connection the
# script made to its own listening socket, not yet accepted, ends quietly
# however the channels fall in order (thirty of them, so that the listener
# is rarely the last, three runs); standard output in full buffering that
# cannot be written at the end (/dev/full, a pipe nobody reads any more) is
# told with status 1, after a script error too and at the prompt. A file on
# /dev/full that a child interpreter holds (opened there, shared with it or
# handed to it; a safe one's, a child's child) is told as the main
# interpreter's is, however the run ends, also where the script renamed
# `interp`; a reflected channel whose write fails is told once, with its own
# error.
set ztcl [lindex $argv 0]
source [file join [file dirname [info script]] end_run.tcl]

# Standard output sent to a pipe whose reader has gone.
proc toGonePipe {script {mode -script}} {
  lassign [chan pipe] r w
  close $r
  set result [run $script [list >@ $w] $mode]
  close $w
  return $result
}

set clients {
  set s [socket -server {apply {{c a p} {}}} 0]
  set port [lindex [fconfigure $s -sockname] 2]
  for {set i 0} {$i < 30} {incr i} {
    set c [socket 127.0.0.1 $port]
    puts $c "hello $i"
  }
}
foreach round {1 2 3} {
  puts "clients of the script's own listener, round $round: [run $clients {> stdout.txt}]"
}

set full {fconfigure stdout -buffering full; puts kept}
puts "stdout on /dev/full: [run $full {> /dev/full}]"
puts "stdout to a gone reader: [toGonePipe $full]"
puts "stdout on /dev/full, script error: [run "$full\nerror failed" {> /dev/full}]"
puts "stdout on /dev/full, prompt: [run "$full\n" {> /dev/full} -input]"
puts "stdout with room: [run $full {> stdout.txt}]"

set full {set f [open /dev/full w]; fconfigure $f -buffering full; puts $f lost}
set reflected {
  proc handler {method channel args} {
    switch $method {
      initialize { return {initialize finalize watch write} }
      write { error "disk gone" }
    }
  }
  set c [chan create write handler]
  fconfigure $c -buffering full
  puts $c "goes nowhere"
}
foreach {name script} [list \
  "file on /dev/full in a child" "interp create child; child eval {$full}" \
  "file on /dev/full in a child, exit 0" "interp create child; child eval {$full}; exit 0" \
  "file on /dev/full in a child, exit 0 in the child" "interp create child; child eval {$full; exit 0}" \
  "file on /dev/full in a child, script error" "interp create child; child eval {$full}; error failed" \
  "file on /dev/full shared with a child" "$full; interp create child; interp share {} \$f child" \
  "file on /dev/full handed to a child" "$full; interp create child; interp transfer {} \$f child" \
  "file on /dev/full handed to a safe child's child" \
     "$full; interp create -safe s; s eval {interp create c}; interp transfer {} \$f {s c}" \
  "file on /dev/full in a child, interp renamed" "interp create child; child eval {$full}; rename interp {}" \
  "reflected channel whose write fails" $reflected \
  "reflected channel whose write fails, in a child" "interp create child; child eval {$reflected}" \
] {
  puts "$name: [run $script {> stdout.txt}]"
}
puts "file on /dev/full in a child, prompt: [run "interp create child\nchild eval {$full}\n" {> stdout.txt} -input]"
