# Widgets that others name destroyed, run under valgrind: a form child that
# siblings are attached to (before its dialog first shows, or from a timer or
# its own callback once shown), children of a form or a tab page not yet
# shown while the window is up, an option menu's current item, its pane, or a
# widget outside the pane named as its history, and a cascade button's pane.
# Nothing reads or writes freed memory afterwards, when the window first
# shows, is resized, or the menus are clicked (xdotool). Motif is not built
# with AddressSanitizer, so only valgrind sees what it touches.
#
# Usage: destroy_named.tcl <valgrind> <ztcl> <suppressions> [<rows>]: runs
# each row (or those named, joined by commas) in a ztcl of its own under valgrind (side by side, on displays of their own),
# and tells what the row did and what valgrind found (its log stays in the
# working directory as <row>.log). A row alone runs with the arguments
# "row <name>". The ztcl must be built without sanitizers.

# A column a, b, c on the left of the form f; d right of b, and e right of d
# below c, stretched to the right edge. Clicking b runs its script.
proc column {f {script {}}} {
  $f.createpushbutton a -managed -labelString A -left {} -top {}
  $f.createpushbutton b -managed -labelString B -left {} -top $f.a -activate $script
  $f.createpushbutton c -managed -labelString C -left {} -top $f.b
  $f.createpushbutton d -managed -labelString D -left $f.b -top {}
  $f.createlabel e -managed -labelString E -left $f.d -right {} -top $f.c
}
# The column in the form .widget.top.f.
proc mainColumn {{script {}}} {
  .widget.top.createform f -managed -left {} -top {} -right {} -bottom {}
  column .widget.top.f $script
}
# An option menu at the top left showing the item "two" of its pane.
proc optionMenu {} {
  .widget.top.createpulldownmenu p
  .widget.top.p.createpushbutton one -managed -labelString One
  .widget.top.p.createpushbutton two -managed -labelString Two
  .widget.top.createoptionmenu o -managed -subMenuId .widget.top.p -menuHistory .widget.top.p.two -left {} -top {}
}
# A menu bar along the top with the cascade "File" and its pane.
proc menuBar {} {
  .widget.top.createmenubar bar -managed -left {} -top {} -right {}
  .widget.top.bar.createpulldownmenu p
  .widget.top.bar.p.createpushbutton open -managed -labelString Open
  .widget.top.bar.createcascadebutton file -managed -subMenuId .widget.top.bar.p -labelString File
}

# name, script (in a coroutine: it may wait), run once the main loop runs.
set rows {
  attach-before-show {
    .widget.createdialog d -dialogTitle Column -width 300 -height 200
    column .widget.d
    .widget.d.b.destroy
    .widget.d.a.destroy
    .widget.d.manage
    waitUntil {[shown ^Column$] && [settled ^Column$]}
    .widget.d.set -width 360 -height 220
    waitUntil {[settled .]}
  }
  attach-timer {
    mainColumn
    show
    after 0 {.widget.top.f.b.destroy}
    waitUntil {![.widget.top.f.haschild b]}
    resize
    after 0 {.widget.top.f.a.destroy}
    waitUntil {![.widget.top.f.haschild a]}
    resize
  }
  attach-callback {
    mainColumn {incr ::hits; .widget.top.f.b.destroy}
    show
    click 10 35
    waitUntil {$::hits > 0}
    resize
  }
  unshown-form {
    show
    .widget.top.createform g -left {} -top {} -right {} -bottom {}
    column .widget.top.g
    .widget.top.g.createlabel x -managed -labelString X -x 200 -y 150
    .widget.top.g.b.destroy
    .widget.top.g.x.destroy
    .widget.top.g.manage
    waitUntil {[settled .]}
    puts "children within the window: [childrenWithin]"
    click 10 10
    resize
  }
  unshown-tab-page {
    show
    .widget.top.createtabbox tb -left {} -top {} -right {} -bottom {}
    .widget.top.tb.addtab p
    column .widget.top.tb.p
    .widget.top.tb.p.b.destroy
    .widget.top.tb.manage
    waitUntil {[settled .]}
    puts "children within the window: [childrenWithin]"
    click 10 35
    resize
  }
  option-item {
    optionMenu
    .widget.top.p.two.destroy
    puts "history [.widget.top.o.menuHistory]"
    show
    postAndDismiss 20 15
    resize
  }
  option-pane {
    optionMenu
    show
    .widget.top.p.destroy
    puts "history \"[.widget.top.o.menuHistory]\""
    click 20 15
    puts "posted [postedMenus]"
    resize
  }
  option-other {
    optionMenu
    .widget.top.createpushbutton x -managed -labelString X -top {} -right {}
    .widget.top.o.set -menuHistory .widget.top.x
    show
    .widget.top.x.destroy
    puts "history \"[.widget.top.o.menuHistory]\""
    postAndDismiss 20 15
    resize
  }
  cascade-pane {
    menuBar
    show
    postAndDismiss 15 12
    .widget.top.bar.p.destroy
    click 15 12
    click 15 12
    puts "posted [postedMenus]"
    resize
  }
}

if {[lindex $argv 0] ne "row"} {
  source [file join [file dirname [info script]] valgrind_runs.tcl]
  set names {}
  foreach {name script} $rows { lappend names $name }
  valgrindEach $argv [info script] row $names 1
  exit 0
}

# One row, as a coroutine inside the main loop.
fconfigure stdout -buffering line
lassign $argv - name
source [file join [file dirname [info script]] input_steps.tcl]
source [file join [file dirname [info script]] window_tree.tcl]
set ::hits 0

# The window shows for the first time, and has settled.
proc show {} {
  .widget.top.manage
  waitUntil {[shown ^ztcl$] && [settled ^ztcl$]}
}
proc resize {} {
  .widget.top.set -width 360 -height 220
  waitUntil {[settled .]}
}
# A click that posts a menu, then Escape that takes it down.
proc postAndDismiss {x y} {
  click $x $y
  waitUntil {[postedMenus] == 1}
  exec xdotool key Escape
  waitUntil {[postedMenus] == 0}
}
# A click into the window; returns once what it set off has settled.
proc click {x y} {
  set window [lindex [exec xdotool search --onlyvisible --name ^ztcl\$] 0]
  exec xdotool mousemove --window $window $x $y click --delay 0 1
  waitUntil {[settled .]}
}
# Whether every window below the main window fits in it.
proc childrenWithin {} {
  set id [windowId ztcl]
  regexp {Width: (\d+).*Height: (\d+)} [exec xwininfo -id $id] -> width height
  foreach w [windowTree $id] {
    if {[lindex $w 1] > $width || [lindex $w 2] > $height} { return no }
  }
  return yes
}
# How many menu panes are on screen: the unnamed top-level windows that show.
proc postedMenus {} {
  set count 0
  foreach line [split [exec xwininfo -root -children] \n] {
    if {[regexp {^\s+(0x[0-9a-f]+) \(has no name\): \(\)\s+(\d+)x(\d+)} $line -> id w h]
        && $w > 5 && $h > 5 && [string match *IsViewable* [exec xwininfo -id $id]]} {
      incr count
    }
  }
  return $count
}

.widget.createform top -width 300 -height 200
after idle [list go "[dict get $rows $name]\nputs {went on}\nexit 0"]
.main_loop
