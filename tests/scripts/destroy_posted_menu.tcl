# Menus destroyed while the user has them open (xdotool): a menu bar's pane
# after a click, or while the button is held, then Escape; an option menu's
# pane while its button is held; the inner or the outer pane of a menu open
# two levels deep; a pane from its own item's callback, or from a callback
# whose destroy is put off; the whole menu bar or option menu; a pane rebuilt
# from a timer; an option menu's or a cascade's pane replaced round after
# round while its button is held (a timer destroys it, the button is let go,
# a new pane is set), after which the button posts the last pane, whose item
# is chosen, and typing reaches a text field. The menu leaves the screen at
# once (no pane window shows, and the screen shows what it showed before the
# menu was posted, but for the menu's own button; read back with xshot, the
# pictures <row>_before.png and <row>_after.png stay in the working
# directory), the button that posted the pane posts nothing any more, and the
# window takes input again (a click on the button "Go" runs its script). An
# item destroyed alone leaves its pane up, and the other items work. A torn-off
# pane, or the pane whose cascade posts it, destroyed from a timer: the
# tear-off goes with no X error.
#
# Usage: destroy_posted_menu.tcl <ztcl>, or <valgrind> <ztcl> <suppressions>
# [<rows>] for the ztcl built without sanitizers (those rows alone, joined
# by commas, as the valgrind tests run them): each row runs in a ztcl of its own
# (under valgrind, which counts the invalid reads and writes, since Motif is
# not built with AddressSanitizer), side by side on displays of their own. A
# row alone runs with the arguments "row <name>".

# name, build, and the script (in a coroutine: it may wait) run once the
# window shows.
set rows {
  bar-escape {menuBar} {
    postAndShoot 15 12 1
    .widget.top.bar.p.destroy
    report
    key Escape
    tryPost 15 12 File
  }
  bar-held {menuBar} {
    hold 15 12 1
    after 0 {.widget.top.bar.p.destroy}
    waitUntil {![.widget.top.bar.haschild p]}
    report
    release
    tryPost 15 12 File
  }
  option-held {optionMenu} {
    hold 20 15 1
    after 0 {.widget.top.p.destroy}
    waitUntil {![.widget.top.haschild p]}
    report
    release
    tryPost 20 15 option
    puts "history \"[.widget.top.o.menuHistory]\""
  }
  deferred {menuBar; toggle} {
    postAndShoot 15 12 1
    after 0 {.widget.top.t.setstate 1 1}
    waitUntil {$::hits > 0}
    report
    tryPost 15 12 File
  }
  inner-pane {menuBar; innerMenu} {
    postAndShoot 15 12 1
    clickItem 1 2 3 2
    .widget.top.bar.p.q.destroy
    report
    key Escape
    click 15 12
    puts "File posts [postedMenus]"
    clickItem 1 2 3 {}
    puts "More clicked: posted [postedMenus]"
    key Escape
  }
  outer-pane {menuBar; innerMenu} {
    postAndShoot 15 12 1
    clickItem 1 2 3 2
    .widget.top.bar.p.destroy
    report
    key Escape
    tryPost 15 12 File
  }
  item-callback {menuBar} {
    postAndShoot 15 12 1
    clickItem 1 0 2 0
    waitUntil {$::hits > 0}
    report
    tryPost 15 12 File
  }
  option-item-callback {optionMenu} {
    postAndShoot 20 15 1
    clickItem 1 0 2 0
    waitUntil {$::hits > 0}
    report
    tryPost 20 15 option
    puts "history \"[.widget.top.o.menuHistory]\""
  }
  whole-bar {menuBar} {
    postAndShoot 15 12 1
    after 0 {.widget.top.bar.destroy}
    waitUntil {![.widget.top.haschild bar]}
    report
    key Escape
  }
  whole-option {optionMenu} {
    hold 20 15 1
    after 0 {.widget.top.o.destroy}
    waitUntil {![.widget.top.haschild o]}
    report
    release
  }
  item-timer {menuBar} {
    postAndShoot 15 12 1
    after 0 {.widget.top.bar.p.open.destroy}
    waitUntil {![.widget.top.bar.p.haschild open]}
    waitUntil {[settled .]}
    puts "item gone: posted [postedMenus]"
    clickItem 1 0 1 0
  }
  option-replaced {optionMenu; textField} {
    replaceRounds .widget.top .widget.top.o 20 15 10
    click 20 15
    puts "option posts [postedMenus]"
    clickItem 1 0 2 0
    puts "history \"[.widget.top.o.menuHistory]\""
    typeInto
  }
  bar-replaced {menuBar; textField} {
    replaceRounds .widget.top.bar .widget.top.bar.file 15 12 5
    click 15 12
    puts "File posts [postedMenus]"
    clickItem 1 0 2 0
    typeInto
  }
  torn-off-outer {menuBar; innerMenu} {
    postAndShoot 15 12 1
    clickItem 1 2 3 2
    tearOff
    after 0 {.widget.top.bar.p.destroy}
    waitUntil {![.widget.top.bar.haschild p]}
    report
    tryPost 15 12 File
  }
  torn-off-inner {menuBar; innerMenu} {
    postAndShoot 15 12 1
    clickItem 1 2 3 2
    tearOff
    after 0 {.widget.top.bar.p.q.destroy}
    waitUntil {![.widget.top.bar.p.haschild q]}
    report
    click 15 12
    puts "File posts [postedMenus]"
    clickItem 1 2 3 {}
    puts "More clicked: posted [postedMenus]"
    key Escape
  }
  rebuilt {menuBar} {
    postAndShoot 15 12 1
    after 0 {
      .widget.top.bar.p.destroy
      .widget.top.bar.createpulldownmenu p2
      .widget.top.bar.p2.createpushbutton save -managed -labelString Save -activate {puts "Save chosen"}
      .widget.top.bar.file.set -subMenuId .widget.top.bar.p2
    }
    waitUntil {![.widget.top.bar.haschild p]}
    report
    click 15 12
    puts "File posts [postedMenus]"
    clickItem 1 0 1 0
  }
}

if {[lindex $argv 0] ne "row"} {
  source [file join [file dirname [info script]] valgrind_runs.tcl]
  runRows $argv [info script] $rows
  exit 0
}

# One row, as a coroutine inside the main loop.
fconfigure stdout -buffering line
lassign $argv - name
source [file join [file dirname [info script]] input_steps.tcl]
set ::hits 0
set ::went 0
set ::clicked 0

# A menu bar along the top with the cascade "File" and its pane p.
proc menuBar {} {
  .widget.top.createmenubar bar -managed -left {} -top {} -right {}
  .widget.top.bar.createpulldownmenu p
  .widget.top.bar.p.createpushbutton open -managed -labelString Open -activate {
    incr ::hits
    .widget.top.bar.p.destroy
  }
  .widget.top.bar.p.createpushbutton close -managed -labelString Close -activate {puts "Close chosen"}
  .widget.top.bar.createcascadebutton file -managed -subMenuId .widget.top.bar.p -labelString File
}
# The cascade "More" last in File's pane, with the pane q below it.
proc innerMenu {} {
  .widget.top.bar.p.createpulldownmenu q
  .widget.top.bar.p.q.createpushbutton deep -managed -labelString Deep
  .widget.top.bar.p.createcascadebutton more -managed -subMenuId .widget.top.bar.p.q -labelString More
}
# A toggle (not shown) whose callback destroys File's pane: set from a
# command, its destroy is put off until the command ends, and the pane
# leaves the screen at once all the same.
proc toggle {} {
  .widget.top.createtogglebutton t -valueChanged {
    incr ::hits
    .widget.top.bar.p.destroy
    puts "in the callback: posted [postedMenus]"
  }
}
# An option menu at the top left showing the item "two" of its pane p; the
# first item destroys the pane.
proc optionMenu {} {
  .widget.top.createpulldownmenu p
  .widget.top.p.createpushbutton one -managed -labelString One -activate {
    incr ::hits
    .widget.top.p.destroy
  }
  .widget.top.p.createpushbutton two -managed -labelString Two
  .widget.top.createoptionmenu o -managed -subMenuId .widget.top.p -menuHistory .widget.top.p.two -left {} -top {}
}

# A text field at the bottom right.
proc textField {} {
  .widget.top.createtextfield t -managed -right {} -bottom {} -columns 3
}
# Rounds of: the button at x y held until its pane shows, the pane destroyed
# from a timer, the button let go, a new pane with the items One and Two set
# on the poster (the option menu's history its item Two).
proc replaceRounds {parent poster x y rounds} {
  set old p
  for {set i 1} {$i <= $rounds} {incr i} {
    exec xdotool mousemove --window [window] $x $y mousedown 1
    waitUntil {[postedMenus] == 1}
    after 0 [list $parent.$old.destroy]
    waitUntil "!\[$parent.haschild $old\]"
    release
    set old p$i
    $parent.createpulldownmenu $old
    $parent.$old.createpushbutton one -managed -labelString One -activate {puts "One chosen"}
    $parent.$old.createpushbutton two -managed -labelString Two
    if {$poster eq ".widget.top.o"} {
      $poster.set -subMenuId $parent.$old -menuHistory $parent.$old.two
    } else {
      $poster.set -subMenuId $parent.$old
    }
  }
  puts "replaced $rounds times: posted [postedMenus]"
}
# A click into the text field, then "take" typed; tells what it reads.
proc typeInto {} {
  regexp {Geometry: (\d+)x(\d+)} [exec xdotool getwindowgeometry [window]] -> width height
  click [expr {$width - 10}] [expr {$height - 10}]
  exec xdotool type take
  waitUntil {[.widget.top.t.getstring] eq "take"}
  puts "typed \"[.widget.top.t.getstring]\""
}
# The window shows for the first time with the keyboard focus, which the
# button Go takes (as it takes it back once a menu goes), and has settled.
proc show {} {
  .widget.top.manage
  focusOn ztcl
}
# A click on the button Go at the bottom left runs its script.
proc clickGo {} {
  regexp {Geometry: \d+x(\d+)} [exec xdotool getwindowgeometry [window]] -> height
  click 15 [expr {$height - 12}]
  waitUntil {$::went > 0}
  puts "Go clicked $::went"
}
proc window {} { return [lindex [exec xdotool search --onlyvisible --name ^ztcl\$] 0] }
proc shot {name} { exec $::env(ZTCL_XSHOT) $name }
# A click into the window; returns once what it set off has settled.
proc click {x y} {
  exec xdotool mousemove --window [window] $x $y click --delay 0 1
  set ::clicked [serverTime]
  waitUntil {[settled .]}
}
# The button pressed at that point and held until `release`, once that many
# menu panes show.
proc hold {x y panes} {
  shot $::name\_before.png
  exec xdotool mousemove --window [window] $x $y mousedown 1
  waitUntil "\[postedMenus\] == $panes"
}
proc release {} {
  exec xdotool mouseup 1
  waitUntil {[settled .]}
}
# A click that posts a menu, once the screen before it is shot.
proc postAndShoot {x y panes} {
  shot $::name\_before.png
  click $x $y
  waitUntil "\[postedMenus\] == $panes"
}
# A click on item i of the n items of the pane that is the kth unnamed
# window from the top of the stack; returns once that many panes show (or
# once what the click set off has settled, without a number). Motif takes
# no click on a pane within the double-click time of the one that posted it.
proc clickItem {k i n panes} {
  lassign [lindex [menuWindows] end-[expr {$k - 1}]] id x y w h
  waitUntil {[pastDoubleClick $::clicked]}
  exec xdotool mousemove [expr {$x + 20}] [expr {$y + $h * (2 * $i + 1) / (2 * $n)}] click --delay 0 1
  set ::clicked [serverTime]
  if {$panes ne ""} { waitUntil "\[postedMenus\] == $panes" }
  waitUntil {[settled .]}
}
# A click on the tear-off line at the top of the pane on top: the pane
# shows in a window of its own, "More Tear-off", and the menu goes down.
proc tearOff {} {
  lassign [lindex [menuWindows] end] id x y w h
  waitUntil {[pastDoubleClick $::clicked]}
  exec xdotool mousemove [expr {$x + $w / 2}] [expr {$y + 5}] click --delay 0 1
  set ::clicked [serverTime]
  waitUntil {[postedMenus] == 0 && [shown {^More Tear-off$}]}
  waitUntil {[settled .]}
  puts "torn off: posted [postedMenus], tear-off shown [shown {^More Tear-off$}]"
}
# A click on a cascade button or option menu whose pane went: it posts
# nothing, and Escape then leaves the menu bar's keyboard mode, which Motif
# enters on a click on a cascade without a pane.
proc tryPost {x y label} {
  click $x $y
  puts "$label posts [postedMenus]"
  key Escape
}
proc key {key} {
  exec xdotool key $key
  waitUntil {[settled .]}
}
# What shows once the menu went: how many panes, and where the screen is not
# as it was before the menu was posted (the box around the pixels that differ).
proc report {} {
  waitUntil {[settled .]}
  shot $::name\_after.png
  set screen [exec $::env(ZTCL_XSHOT) --diff $::name\_before.png $::name\_after.png]
  puts "posted [postedMenus], screen as before[expr {$screen eq "same" ? "" : " but $screen"}]"
}

.widget.createform top -width 300 -height 200
.widget.top.createpushbutton go -managed -labelString Go -left {} -bottom {} -activate {incr ::went}
set i [lsearch -exact $rows $name]
eval [lindex $rows [expr {$i + 1}]]
after idle [list go "show\n[lindex $rows [expr {$i + 2}]]\nclickGo\nexit 0"]
.main_loop
