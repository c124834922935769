# What the end of a run does with output still buffered: a connection the
# script made to its own listening socket, not yet accepted, ends quietly
# however the channels fall in order (thirty of them, so that the listener
# is rarely the last, three runs); standard output in full buffering that
# cannot be written at the end (/dev/full, a pipe nobody reads any more) is
# told with status 1, after a script error too and at the prompt.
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
