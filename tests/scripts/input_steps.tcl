# Steps of real input for the widget script tests, sourced by them.
# A step waits on the event it needs, never on a fixed delay (a test that
# passes only because time went by fails on a busy machine):
#   await condition script  runs the script once the expression condition
#                           holds (see upon);
#   whenSettled script      runs it once the input before has been handled;
#   then 0 script           runs it right after the step before, once the
#                           program is idle (any other delay is an error).
# Each step runs once the program is idle, after every event already
# received, as a coroutine (see go), also inside the event loop of a
# callback (processevents, a modal wait): the step after input whose callback
# handles events itself awaits a flag the callback sets as it ends, not only
# [settled .]. `run` starts the queue; when it is empty,
# run evaluates ::stepsDone (exit 0 unless the test sets it). Every bound on a
# wait goes through `scaled` (time_scale.tcl).
source [file join [file dirname [info script]] time_scale.tcl]
set ::steps {}
set ::stepsDone {exit 0}
proc then {delay script} {
  if {$delay != 0} { error "then $delay: a fixed delay; await the event the step needs" }
  lappend ::steps idle $script
}
proc await {condition script} { lappend ::steps [list upon $condition] $script }
# The step after input whose effect has no condition of its own to await:
# runs once the program has handled the input and what it did in answer has
# come to rest (see settled).
proc whenSettled {script} { await {[settled .]} $script }
proc run {} {
  if {[llength $::steps] == 0} {
    uplevel #0 $::stepsDone
    return
  }
  set ::steps [lassign $::steps wait script]
  lassign $wait kind value
  if {$kind eq "idle"} {
    after 0 [list after idle [list go "$script; run"]]
  } else {
    after idle [list upon $value "$script; run"]
  }
}
# Runs the script at the global level as a coroutine of its own, so that its
# waits (waitUntil, focusOn, press) give way to the event loops the program
# runs meanwhile, such as a dialog's modal wait, instead of nesting them.
proc go {script} { coroutine ::go[incr ::goCount] uplevel #0 $script }
# How long upon and waitUntil wait at most, in ms at scale 1: far longer than
# any condition takes to come true, so that only a fault reaches it.
set ::waitLimit 30000
# Runs the script (see go) once the expression condition holds, looked at now
# and then while the program is idle, 10 ms later, then at twice the interval
# before up to 80 ms (each look asks the X server or a process, and a long
# wait would take the cores that the program and its peers need); past the
# wait limit the script runs anyway, after a line on standard output that
# names the condition, so that the output shows what did not happen.
proc upon {condition script} {
  poll $condition [expr {[clock milliseconds] + [scaled $::waitLimit]}] [list go $script]
}
proc poll {condition deadline command {interval 10}} {
  if {[uplevel #0 [list expr $condition]]} {
    {*}$command
  } elseif {[clock milliseconds] > $deadline} {
    puts "waited in vain for: $condition"
    {*}$command
  } else {
    after $interval [list after idle [list poll $condition $deadline $command [expr {min(2 * $interval, 80)}]]]
  }
}
# Waits, handling events, until the expression holds (as long as upon waits):
# in a coroutine by yielding, elsewhere in a nested event loop.
proc waitUntil {condition} {
  set deadline [expr {[clock milliseconds] + [scaled $::waitLimit]}]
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
# The X server's clock in ms (ZTCL_XTIME): read after a click, it is at least
# the click's time.
proc serverTime {} { return [lindex [exec $::env(ZTCL_XTIME)] 0] }
# Whether the server's clock has moved on past the double-click time since
# then, so that a click now makes no double click with one before then.
proc pastDoubleClick {then} {
  lassign [exec $::env(ZTCL_XTIME)] now interval
  return [expr {$now - $then > $interval}]
}
# Whether a window whose name matches the pattern is on screen.
proc shown {pattern} { return [probe shown $pattern] }
# Asks the display's probe (ZTCL_XPROBE), started once for each display.
proc probe {question pattern} {
  set display $::env(DISPLAY)
  if {![info exists ::probe($display)]} {
    set ::probe($display) [open |[list $::env(ZTCL_XPROBE)] r+]
    fconfigure $::probe($display) -buffering line
  }
  puts $::probe($display) "$question $pattern"
  if {[gets $::probe($display) answer] < 0} { error "the X probe of $display ended" }
  if {[string match error:* $answer]} { error "X probe: $answer" }
  return $answer
}
# Whether the windows on screen whose names match the pattern, with all their
# subwindows, lie as they did when last asked with that pattern: asked twice
# while the program is idle, with the X server's answers handled between, it
# tells that what the program does in answer to events has come to rest.
proc settled {pattern} {
  set tree [probe tree $pattern]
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
  foreach window [lreverse [probe unnamed {}]] {
    lassign $window id x y w h viewable
    if {$w > 100} { return [list [expr {$viewable ? "open" : "closed"}] $x $y] }
  }
  return none
}
# The menu panes on screen, bottom of the stack first: the unnamed top-level
# windows that show, as {id x y width height}; Motif's drag window, which a
# text field brings, lies off the screen.
proc menuWindows {} {
  set panes {}
  foreach window [probe unnamed {}] {
    lassign $window id x y w h viewable
    if {$viewable && $w > 5 && $h > 5 && $x + $w > 0 && $y + $h > 0} { lappend panes [list $id $x $y $w $h] }
  }
  return $panes
}
proc postedMenus {} { return [llength [menuWindows]] }
