# Runs the rows of a script test that each need a program of their own side
# by side, sourced by those tests.
# `sideBySide commands` runs each command (a list as for `open |`, with its
# redirections; standard output is read) on an X display of its own, a few at
# a time, and returns for each, in the order given, {code output errorcode}:
# the output without its last line end, code and errorcode those of its close
# (1 and CHILDSTATUS pid status for a non-zero exit, as exec gives).
# The first display is the test's own; the others are private Xvfb servers,
# each killed when the program that started them ends, however it ends. They
# never reset when their last client leaves (-noreset), so a display passes
# from one command to the next at once, and each is used only once it has
# answered a client.
source [file join [file dirname [info script]] time_scale.tcl]

proc sideBySideJobs {} {
  set cores 2
  catch {set cores [exec nproc]}
  return [expr {min($cores + 1, 4)}]
}

proc sideBySide {commands} {
  set jobs [expr {min([sideBySideJobs], [llength $commands])}]
  set ::sideBySide(free) {}
  set servers {}
  if {[info exists ::env(DISPLAY)]} { lappend ::sideBySide(free) $::env(DISPLAY) }
  # A server that does not start leaves fewer at a time.
  while {[llength $::sideBySide(free)] < $jobs} {
    set server [open {|setpriv --pdeathsig KILL Xvfb -displayfd 1 -noreset -screen 0 640x480x24 -nolisten tcp
                      2>/dev/null}]
    lappend servers $server
    set number [gets $server]
    if {$number eq "" || ![sideBySideAnswers :$number]} break
    lappend ::sideBySide(free) :$number
  }
  set ::sideBySide(running) 0
  set index 0
  foreach command $commands {
    while {[llength $::sideBySide(free)] == 0} { vwait ::sideBySide(running) }
    set ::sideBySide(free) [lassign $::sideBySide(free) display]
    set fd [open |[list env DISPLAY=$display {*}$command]]
    fconfigure $fd -blocking 0
    set ::sideBySide(output,$index) {}
    fileevent $fd readable [list sideBySideRead $fd $index $display]
    incr ::sideBySide(running)
    incr index
  }
  while {$::sideBySide(running) > 0} { vwait ::sideBySide(running) }
  set results {}
  for {set i 0} {$i < $index} {incr i} {
    lappend results $::sideBySide(result,$i)
  }
  foreach server $servers {
    catch {exec kill [pid $server]}
    catch {close $server}
  }
  array unset ::sideBySide
  return $results
}

# Whether the X server on the display answers a client, tried for a while.
proc sideBySideAnswers {display} {
  set deadline [expr {[clock milliseconds] + [scaled 20000]}]
  while {[catch {exec xwininfo -root -display $display}]} {
    if {[clock milliseconds] > $deadline} { return 0 }
    after 10
  }
  return 1
}

proc sideBySideRead {fd index display} {
  append ::sideBySide(output,$index) [read $fd]
  if {![eof $fd]} return
  fconfigure $fd -blocking 1
  set code [catch {close $fd} message options]
  set output [regsub {\n$} $::sideBySide(output,$index) {}]
  set errorcode [expr {$code ? [dict get $options -errorcode] : "NONE"}]
  set ::sideBySide(result,$index) [list $code $output $errorcode]
  lappend ::sideBySide(free) $display
  incr ::sideBySide(running) -1
}
