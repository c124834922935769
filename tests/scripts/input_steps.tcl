# Steps of real input for the widget script tests, sourced by them.
# `then delay script` queues a step that runs delay ms after the one before;
# `await condition script` queues one that runs once the expression condition
# holds (see upon). Each step runs once the program is idle, after every
# event already received. `run` starts the queue; when it is empty, run
# evaluates ::stepsDone (exit 0 unless the test sets it).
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
    after $value [list after idle "$script; run"]
  } else {
    after idle [list upon $value "$script; run"]
  }
}
# Runs the script once the expression condition holds, looked at now and then
# every 10 ms while the program is idle; after 10 s the script runs anyway,
# so that the output shows what did not happen.
proc upon {condition script {deadline {}}} {
  if {$deadline eq {}} { set deadline [expr {[clock milliseconds] + 10000}] }
  if {[uplevel #0 [list expr $condition]] || [clock milliseconds] > $deadline} {
    uplevel #0 $script
  } else {
    after 10 [list after idle [list upon $condition $script $deadline]]
  }
}
# Whether a window whose name matches the pattern is on screen.
proc shown {pattern} {
  return [expr {![catch {exec xdotool search --onlyvisible --name $pattern}]}]
}
# Whether the windows on screen whose names match the pattern, with all their
# subwindows, lie as they did when last asked (and at least one shows): asked
# while idle, twice in a row, it tells that the program's layout has settled.
proc settled {pattern} {
  set tree {}
  catch {
    foreach id [lsort [exec xdotool search --onlyvisible --name $pattern]] {
      append tree [exec xwininfo -id $id -tree]
    }
  }
  set same [expr {$tree ne "" && [info exists ::settledTree] && $tree eq $::settledTree}]
  set ::settledTree [expr {$same ? "" : $tree}]
  return $same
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
