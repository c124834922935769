# `exit` ends a run as its natural end does: every channel flushed, then
# closed, a loss told on standard error with status 1 where `exit` gave 0,
# from the script, a timer, the prompt, a child interpreter, and while a
# channel closes. `exit` in a thread of the Thread package has the main
# thread end the run with its status, its channels written: while it waits
# for events, for that thread's answer or runs a loop of commands; where it
# does not come to it (it waits for another thread), the thread ends the
# process after a while and tells that the main thread's channels were
# left. That thread's own channels are written. A script's own `exit` (one
# that writes cleanup.txt, then calls Tcl's) runs however the run ends,
# once; one that returns leaves the end to go on, and one that fails is told.
# Each row runs in a ztcl of its own.
set ztcl [lindex $argv 0]
source [file join [file dirname [info script]] end_run.tcl]

# 900 KB that stay buffered until the end.
set big {
  set f [open out.txt w]
  fconfigure $f -buffering full -buffersize 1000000
  puts -nonewline $f [string repeat x 900000]
}
set fullFile {set f [open /dev/full w]; puts $f lost}
set fullStdout {fconfigure stdout -buffering full; puts kept}
# A channel whose close runs `exit 0`, beside one that cannot be written.
set exitOnClose {
  proc handler {method channel args} {
    switch $method {
      initialize { return {initialize finalize watch write} }
      finalize { exit 0 }
      write { return [string length [lindex $args 0]] }
    }
  }
  puts [chan create write handler] "goes nowhere"
}

# Name, script, how it is run (-script, or -input for standard input), the
# file size limit in blocks of 512 bytes (none: "") and where standard output goes.
set rows [list \
  [list "900 KB past ulimit -f 100, exit 0" "$big\nexit 0" -script 100 {> stdout.txt}] \
  [list "900 KB past ulimit -f 100, exit 0 from a timer in vwait" \
     "$big\nafter 0 {exit 0}\nvwait forever" -script 100 {> stdout.txt}] \
  [list "stdout on /dev/full, exit 0" "$fullStdout\nexit 0" -script "" {> /dev/full}] \
  [list "file on /dev/full, exit 3" "$fullFile\nexit 3" -script "" {> stdout.txt}] \
  [list "file on /dev/full, exit at the prompt" "$fullFile\nexit\n" -input "" {> stdout.txt}] \
  [list "stdout on /dev/full, exit 0 at the prompt" "$fullStdout\nexit 0\n" -input "" {> /dev/full}] \
  [list "file on /dev/full, exit from a child interpreter" \
     "$fullFile\ninterp create child\nchild eval {exit}" -script "" {> stdout.txt}] \
  [list "900 KB with room, exit 5" "$big\nexit 5" -script "" {> stdout.txt}] \
  [list "file on /dev/full, exit 0 run by a closing channel" "$fullFile\n$exitOnClose\nexit 7" -script "" \
     {> stdout.txt}] \
  [list "900 KB with room, exit 3 in a thread" \
     "package require Thread\n$big\nthread::send -async \[thread::create\] {exit 3}\nvwait forever" \
     -script "" {> stdout.txt}] \
  [list "900 KB with room, exit 0 in a thread that thread::send waits for" \
     "package require Thread\n$big\nthread::send \[thread::create\] {exit 0}" -script "" {> stdout.txt}] \
  [list "900 KB with room, exit 0 in a thread while the main thread loops" \
     "package require Thread\n$big\nthread::send -async \[thread::create\] {exit 0}\nwhile 1 {incr i}" \
     -script "" {> stdout.txt}] \
  [list "900 KB with room, exit 0 in a thread while the main thread waits for another" \
     "package require Thread\n$big\nset t \[thread::create\]
      thread::send \[thread::create\] \"thread::send -async \$t {exit 0}; vwait forever\"" \
     -script "" {> stdout.txt}] \
  [list "900 KB of a thread's own, exit 0 in it" \
     "package require Thread\nthread::send -async \[thread::create\] {$big\nexit 0}\nvwait forever" \
     -script "" {> stdout.txt}] \
]

foreach row $rows {
  lassign $row name script mode limit out
  puts "$name: [run $script $out $mode $limit]"
}

# The script's own `exit`, then how the run ends.
set wrapped {
  rename exit tcl_exit
  proc exit {{code 0}} {
    set f [open cleanup.txt a]
    puts $f "cleanup $code"
    close $f
    tcl_exit $code
  }
}
set returns {proc exit {{code 0}} { set f [open cleanup.txt a]; puts $f "returned $code"; close $f }}
set rows [list \
  [list "the last line" "$wrapped\nputs done" -script] \
  [list "a script error" "$wrapped\nerror boom" -script] \
  [list "the end of standard input" "$wrapped\nputs done\n" -input] \
  [list "exit 4" "$wrapped\nexit 4" -script] \
  [list "a file on /dev/full, the last line" "$wrapped\n$fullFile" -script] \
  [list "exit that returns, a file on /dev/full" "$returns\n$fullFile" -script] \
  [list "exit that returns, a script error" "$returns\nerror boom" -script] \
  [list "exit that fails" {proc exit {{code 0}} { error "no cleanup" }} -script] \
  [list "no exit" "rename exit {}\n$fullFile" -script] \
]
foreach row $rows {
  lassign $row name script mode
  file delete cleanup.txt
  set result [run $script {> stdout.txt} $mode]
  set cleanup {}
  if {[file exists cleanup.txt]} {
    set f [open cleanup.txt]
    set cleanup [split [string trim [read $f]] "\n"]
    close $f
  }
  puts "own exit, $name: $result, cleanup.txt \"[join $cleanup " | "]\""
}
