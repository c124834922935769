# Destroyed widgets go whole, their objects with them, once nothing that may
# use them runs: their paths answer as paths that never named a widget, from
# anywhere and however late (a path kept in a variable and used from another
# widget's callback, from an after script, after a vwait, from the widget's
# own callback that destroyed it), for widgets destroyed by their own path,
# with their parent, or with .widget; and unnamed children keep counting the
# destroyed ones. Clicks are real input (xdotool) on the shown window.
#
# Usage: stale_paths.tcl, or stale_paths.tcl <valgrind> <ztcl> <suppressions>
# to run it once under valgrind with that ztcl (built without sanitizers) and
# tell what valgrind found.
if {[llength $argv] == 3} {
  lassign $argv valgrind ztcl suppressions
  source [file join [file dirname [info script]] valgrind_runs.tcl]
  reportValgrindRuns stale_paths [list [underValgrind $valgrind $suppressions $ztcl [info script]]] 0
  exit 0
}

fconfigure stdout -buffering line
source [file join [file dirname [info script]] input_steps.tcl]
proc call {script} {
  set code [catch {uplevel #0 $script} result]
  puts "$code: $result"
}
proc fill {w} { foreach item {a b c} { $w.additem $item } }
# A click into the main window; returns once what it set off has settled.
proc click {x y} {
  set window [lindex [exec xdotool search --onlyvisible --name ^ztcl\$] 0]
  exec xdotool mousemove --window $window $x $y click --delay 0 1
  waitUntil {[settled .]}
}
# A click into the middle of the window with that title, once it shows.
proc clickCentre {title} {
  waitUntil "\[shown ^$title\$\] && \[settled ^$title\$\]"
  set window [lindex [exec xdotool search --onlyvisible --name ^$title\$] 0]
  regexp {Geometry: (\d+)x(\d+)} [exec xdotool getwindowgeometry $window] -> w h
  exec xdotool mousemove --window $window [expr {$w / 2}] [expr {$h / 2}] click --delay 0 1
}

puts "-- unnamed children count the destroyed ones"
.widget.createform n
call {.widget.n.createlabel}
call {.widget.n.createlabel}
call {.widget.n.child1.destroy}
call {.widget.n.createlabel}
call {.widget.n.createlabel child5}
call {.widget.n.createlabel}
call {.widget.n.createlabel}
call {.widget.n.child5.destroy}
call {.widget.n.createlabel}
call {.widget.n.createlabel child1}
call {foreach i {1 2 3} {.widget.n.createlabel x$i; .widget.n.x$i.destroy}}
call {.widget.n.createlabel}

# The main window: a button that destroys itself, a toggle whose script uses
# a path kept from before.
.widget.createform f -managed -width 300 -height 200
.widget.f.createpushbutton self -managed -labelString Self -left {} -top {} -activate destroySelf
.widget.f.createtogglebutton t -managed -labelString T -right {} -top {} -valueChanged {
  puts "toggle script:"
  call {$::kept.additem x}
  set ::toggled 1
}
proc destroySelf {} {
  puts "own callback:"
  set ::kept .widget.f.self
  call {.widget.f.self.destroy}
  call {$::kept.manage}
  call {.widget.f.haschild self}
  set ::clicked 1
}

then 0 {
  waitUntil {[shown ^ztcl$] && [settled ^ztcl$]}
  puts "-- a button destroyed by its own callback"
  click 10 10
  waitUntil {[info exists ::clicked]}
  puts "after it:"
  call {$::kept.manage}
  call {Widget:manage $::kept}
  call {.widget.f.createlabel x -left $::kept}
  call {.widget.f.createpushbutton self -managed -labelString Again -left {} -top {}}
  call {.widget.f.self.haschild self}
}
then 0 {
  puts "-- a kept path used later"
  .widget.f.createkwlist l -select {puts never}
  fill .widget.f.l
  set ::kept .widget.f.l
  call {.widget.f.l.destroy}
  after 0 {
    puts "after script:"
    call {$::kept.itemcount}
    set ::later 1
  }
  vwait ::later
  puts "after the vwait:"
  call {$::kept.selecteditem}
  call {$::kept.destroy}
  click 285 10
  waitUntil {[info exists ::toggled]}
}
then 0 {
  puts "-- composites destroyed by their own callbacks"
  .widget.createkwdialog d -buttonType ok -dialogTitle Closing -okCallback {
    puts "ok script:"
    call {.widget.d.destroy}
    call {.widget.d.manage}
    set ::closed 1
  }
  .widget.d.manage
  clickCentre Closing
  waitUntil {[info exists ::closed]}
  call {.widget.d.manage}
  call {.widget.haschild d}
  .widget.f.createkwlist l -select {
    puts "select script:"
    call {.widget.f.l.destroy}
    call {.widget.f.l.itemcount}
  }
  fill .widget.f.l
  call {.widget.f.l.selectitemposition 2}
  call {.widget.f.l.itemcount}
  .widget.f.createtabbox tb -tabSelected {
    puts "tab script:"
    call {.widget.f.tb.destroy}
    call {.widget.f.tb.currenttab}
  }
  call {.widget.f.tb.addtab a}
  call {.widget.f.tb.a.createlabel l}
  call {.widget.f.tb.currenttab}
}
then 0 {
  puts "-- a parent destroyed with its children"
  .widget.f.createform p -managed -left {} -bottom {}
  .widget.f.p.createlabel l -managed -labelString L
  .widget.f.p.createkwlist list -select {puts never}
  fill .widget.f.p.list
  .widget.f.p.createkwhlist h
  fill .widget.f.p.h
  .widget.f.p.createkwcombobox c
  .widget.f.p.createtabbox tb
  .widget.f.p.tb.addtab a
  .widget.f.p.tb.a.createlabel inA -managed
  .widget.f.p.createkwdialog d -dialogTitle Inner
  .widget.f.p.d.createlabel m -managed
  .widget.f.p.d.manage
  .widget.f.p.createfileselectiondialog fs
  .widget.f.p.createkwworkingdialog w
  .widget.f.p.createtextfield text -managed
  waitUntil {[shown ^Inner$] && [settled .]}
  call {.widget.f.p.destroy}
  foreach command {
    {.widget.f.p.l.manage} {.widget.f.p.list.additem x} {.widget.f.p.h.itemcount} {.widget.f.p.c.textstring}
    {.widget.f.p.tb.a.createlabel y} {.widget.f.p.tb.addtab b} {.widget.f.p.d.manage} {.widget.f.p.d.m.manage}
    {.widget.f.p.fs.directory} {.widget.f.p.w.manage} {.widget.f.p.text.string} {.widget.f.p.manage}
  } {
    call $command
  }
  call {.widget.f.createform p}
  call {.widget.f.p.haschild l}
  call {.widget.f.p.createlabel}
}
then 0 {
  puts "-- .widget destroyed with everything"
  set ::kept .widget.f
  call {.widget.destroy}
  call {$::kept.manage}
  call {.widget.n.child1.manage}
  call {.widget.manage}
  call {.widget.createform f}
  puts "went on"
}
run
.main_loop
