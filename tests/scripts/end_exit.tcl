# `exit` ends a run as its natural end does: every channel flushed, then
# closed, a loss told on standard error with status 1 where `exit` gave 0,
# from the script, a timer, the prompt, a child interpreter, and while a
# channel closes. `exit` in a thread of the Thread package stays Tcl's own:
# the process ends with its status, and the main thread's channels are left
# as Tcl leaves them. Each row runs in a ztcl of its own.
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
]

foreach row $rows {
  lassign $row name script mode limit out
  puts "$name: [run $script $out $mode $limit]"
}
