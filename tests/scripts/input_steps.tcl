# Steps of real input for the widget script tests, sourced by them.
# `then delay script` queues a step that runs delay ms after the one before;
# `await condition script` queues one that runs once the expression condition
# holds (see upon). Each step runs once the program is idle, after every
# event already received, as a coroutine (see go). `run` starts the queue;
# when it is empty, run evaluates ::stepsDone (exit 0 unless the test sets it).
set ::steps {}
set ::stepsDone {exit 0}
proc then {delay script} { lappend ::steps [list after $delay] $script }
proc await {condition script} { lappend ::steps [list upon $condition] $script }
proc run {} {
  if {[llength $::steps] == 0} {
    uplevel #0 $::stepsDone
    return
  }
  set ::steps [lassign $::steps wait script]
  lassign $wait kind value
  if {$kind eq "after"} {
    after $value [list after idle [list go "$script; run"]]
  } else {
    after idle [list upon $value "$script; run"]
  }
}
# Runs the script at the global level as a coroutine of its own, so that its
# waits (waitUntil, focusOn, press) give way to the event loops the program
# runs meanwhile, such as a dialog's modal wait, instead of nesting them.
proc go {script} { coroutine ::go[incr ::goCount] uplevel #0 $script }
# Runs the script (see go) once the expression condition holds, looked at now
# and then every 10 ms while the program is idle; after 10 s the script runs
# anyway, so that the output shows what did not happen.
proc upon {condition script} {
  poll $condition [expr {[clock milliseconds] + 10000}] [list go $script]
}
proc poll {condition deadline command} {
  if {[uplevel #0 [list expr $condition]] || [clock milliseconds] > $deadline} {
    {*}$command
  } else {
    after 10 [list after idle [list poll $condition $deadline $command]]
  }
}
# Waits, handling events, until the expression holds (as long as upon waits):
# in a coroutine by yielding, elsewhere in a nested event loop.
proc waitUntil {condition} {
  set deadline [expr {[clock milliseconds] + 10000}]
  set me [info coroutine]
  if {$me ne ""} {
    after idle [list poll $condition $deadline $me]
    yield
    return
  }
  set done ::waitUntil[incr ::waitUntilCount]
  poll $condition $deadline [list set $done 1]
  if {![info exists $done]} { vwait $done }
  unset $done
}
# Whether a window whose name matches the pattern is on screen.
proc shown {pattern} {
  return [expr {![catch {exec xdotool search --onlyvisible --name $pattern}]}]
}
# Whether the windows on screen whose names match the pattern, with all their
# subwindows, lie as they did when last asked with that pattern: asked twice
# while the program is idle, with the X server's answers handled between, it
# tells that what the program does in answer to events has come to rest.
proc settled {pattern} {
  set tree {}
  catch {
    foreach id [lsort [exec xdotool search --onlyvisible --name $pattern]] {
      append tree [exec xwininfo -id $id -tree]
    }
  }
  set same [expr {[info exists ::settledTree($pattern)] && $tree eq $::settledTree($pattern)}]
  if {$same} { unset ::settledTree($pattern) } else { set ::settledTree($pattern) $tree }
  return $same
}
# Gives the input focus to the window with that title once it shows, and
# waits until it has settled: Motif drops a key that comes before the window
# has handled its focus.
proc focusOn {title} {
  set pattern [list ^$title\$]
  waitUntil "\[shown $pattern\]"
  exec xdotool windowfocus --sync [lindex [exec xdotool search --onlyvisible --name ^$title\$] 0]
  waitUntil "\[settled $pattern\]"
}
# Sends the key to the window with that title once it has the focus.
proc press {title key} {
  focusOn $title
  exec xdotool key $key
}
# A combo box's popup shell, the unnamed top-level window wider than 100
# pixels: {open|closed x y}, or none.
proc popupGeometry {} {
  foreach line [split [exec xwininfo -root -children] \n] {
    if {[regexp {^\s+(0x[0-9a-f]+) \(has no name\): \(\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)} $line -> id w h x y]
        && $w > 100} {
      set state [expr {[string match *IsViewable* [exec xwininfo -id $id]] ? "open" : "closed"}]
      return [list $state $x $y]
    }
  }
  return none
}
