# A script that ends without `exit` while a thread it made with Tcl's Thread
# package lives ends with status 0 and nothing on standard error, its file
# written: with the thread idle once an idle callback of its own has run,
# while the main thread had one pending (sixteen runs, eight at a time, beside
# four busy loops on the same two processors, as ztcl ends in the middle of
# that thread's work now and then) and with the thread still busy (three
# runs).
# The busy loops are this test's own processes and go with it. The idle runs
# use the first ztcl given, the busy ones the second.
lassign $argv idleZtcl busyZtcl

set idle {
  package require Thread
  set f [open out.txt w]; puts $f "kept line"
  set t [thread::create]
  after idle {set ::mainIdle 1}
  thread::send $t {
    proc p {} {
      after idle {set ::r ok}
      vwait ::r
      return $::r
    }
  }
  puts [thread::send $t p]
}
set busy {
  package require Thread
  set f [open out.txt w]; puts $f "kept line"
  set t [thread::create]
  thread::send -async $t [list apply {{main} {
    thread::send -async $main {set ::started 1}
    while 1 { thread::id }
  }} [thread::id]]
  vwait ::started
}

# Two processors to share, where this machine lets the test pin them.
set pin {}
if {![catch {exec taskset -c 0,1 true}]} { set pin {taskset -c 0,1} }

# Runs the script with `ztcl` `count` times, `together` at a time, each in a
# directory of its own; what the runs ended with, counted: "status 0, out.txt
# "kept line", errors """ for each good run.
proc runs {ztcl script count together} {
  set f [open run_script.tcl w]
  puts $f $script
  close $f
  set outcomes [dict create]
  for {set first 0} {$first < $count} {incr first $together} {
    set pipes {}
    for {set i $first} {$i < min($count, $first + $together)} {incr i} {
      file delete -force run$i
      file mkdir run$i
      cd run$i
      lappend pipes $i [open |[list {*}$::pin $ztcl ../run_script.tcl << {} 2>@1] r]
      cd ..
    }
    foreach {i pipe} $pipes {
      # stdout and stderr come together; only `ok` belongs there.
      set errors [string map {"ok\n" ""} [read $pipe]]
      set status 0
      if {[catch {close $pipe} message options]} {
        set code [dict get $options -errorcode]
        set status [expr {[lindex $code 0] eq "CHILDSTATUS" ? [lindex $code 2] : $code}]
      }
      set written ""
      if {[file exists run$i/out.txt]} {
        set f [open run$i/out.txt]
        set written [string trim [read $f]]
        close $f
      }
      dict incr outcomes "status $status, out.txt \"$written\", errors \"[lindex [split $errors \n] 0]\""
    }
  }
  return $outcomes
}

proc show {name outcomes} {
  dict for {outcome times} $outcomes { puts "$name: $times x $outcome" }
}

# Each loop ends when this test does, also when it ends without killing them.
set loops {}
try {
  for {set i 0} {$i < 4} {incr i} {
    lappend loops [exec {*}$pin sh -c {while kill -0 $PPID 2>/dev/null; do :; done} &]
  }
  show "idle thread, under load" [runs $idleZtcl $idle 16 8]
} finally {
  if {[llength $loops]} { exec kill {*}$loops }
}
show "busy thread" [runs $busyZtcl $busy 3 3]
