# The keyboard after what holds it is destroyed (xdotool): a menu bar in
# keyboard traversal (F10, no pane posted), its form, the form of the text
# field with the focus, a dialog with the input focus, each destroyed from a
# timer. Typing goes on: the keys reach the text field "t" of the main
# window (clicked first where the focus it had went with what was destroyed),
# and a click on the button "Go" runs its script, so no grab is left behind.
# A menu bar destroyed inside a callback while another one is in the window
# (made in its place by a button's script or by the script of its own item,
# chosen by a click or by keys; or one beside it all along): F10 arms the bar
# that is left, and Down posts its pane.
#
# Usage: keyboard_after_destroy.tcl <ztcl>, or <valgrind> <ztcl>
# <suppressions> [<rows>] for the ztcl built without sanitizers (those rows
# alone, joined by commas, as the valgrind tests run them): each row runs in a
# ztcl of its own (under valgrind, which counts the invalid reads and writes,
# since Motif is not built with AddressSanitizer), side by side on displays of
# their own. A row alone runs with the arguments "row <name>".

# name, build, and the script (in a coroutine: it may wait) run once the
# window shows with the keyboard focus. `typeInto` types and tells what t reads.
set rows {
  bar-f10 {menuForm} {
    click 30 188
    key F10
    destroyLater .widget.top.f.bar
    typeInto
  }
  bar-form-f10 {menuForm} {
    click 30 188
    key F10
    destroyLater .widget.top.f
    typeInto
  }
  bar-f10-focus-inside {menuForm} {
    click 30 50
    key F10
    destroyLater .widget.top.f
    click 30 188
    typeInto
  }
  focused-form {menuForm} {
    click 30 50
    destroyLater .widget.top.f
    click 30 188
    typeInto
  }
  remade-by-button {menuBar bar; againButton {remakeBar bar}} {
    click 150 188
    postByF10
    click 30 188
    typeInto
  }
  remade-by-item-click {menuBar bar} {
    key F10
    key Down
    lassign [lindex [menuWindows] end] id x y w h
    exec xdotool mousemove [expr {$x + 20}] [expr {$y + $h * 3 / 4}] click --delay 0 1
    waitUntil {[settled .]}
    postByF10
    click 30 188
    typeInto
  }
  remade-by-item-keys {menuBar bar} {
    click 30 188
    key F10
    key Down
    key Down
    key Return
    postByF10
    typeInto
  }
  first-of-two {menuBar bar; menuBar bar2 .widget.top.bar; againButton {.widget.top.bar.destroy; puts "bar destroyed"}} {
    click 150 188
    postByF10
    click 30 188
    typeInto
  }
  second-of-two {menuBar bar; menuBar bar2 .widget.top.bar; againButton {.widget.top.bar2.destroy; puts "bar2 destroyed"}} {
    click 150 188
    postByF10
    click 30 188
    typeInto
  }
  dialog {dialog} {
    click 30 188
    .widget.d.manage
    set dialog [ready Dialog]
    exec xdotool windowraise $dialog
    exec xdotool windowfocus --sync $dialog
    exec xdotool mousemove --window $dialog 30 15 click --delay 0 1
    waitUntil {[settled .]}
    destroyLater .widget.d
    exec xdotool mousemove 500 400
    typeInto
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
set ::went 0

# The form f along the top: a menu bar with the cascade "File" and its pane,
# and the text field "inner" below it.
proc menuForm {} {
  .widget.top.createform f -managed -left {} -top {} -right {}
  .widget.top.f.createmenubar bar -managed -left {} -top {} -right {}
  .widget.top.f.bar.createpulldownmenu p
  .widget.top.f.bar.p.createpushbutton open -managed -labelString Open
  .widget.top.f.bar.createcascadebutton file -managed -subMenuId .widget.top.f.bar.p -labelString File
  .widget.top.f.createtextfield inner -managed -left {} -top .widget.top.f.bar -columns 10
}
# A menu bar along the top of the main window, or below the widget
# `under`: the cascade "File" and its pane with the items "Open" and
# "Reload", which makes the bar again in its own callback.
proc menuBar {name {under {}}} {
  set ::under($name) $under
  set top [expr {$under eq "" ? {-top {}} : [list -top $under]}]
  .widget.top.createmenubar $name -managed -left {} -right {} {*}$top
  .widget.top.$name.createpulldownmenu p
  .widget.top.$name.p.createpushbutton open -managed -labelString Open -activate [list puts "$name: Open chosen"]
  .widget.top.$name.p.createpushbutton reload -managed -labelString Reload -activate [list remakeBar $name]
  .widget.top.$name.createcascadebutton file -managed -subMenuId .widget.top.$name.p -labelString "File $name"
}
proc remakeBar {name} {
  .widget.top.$name.destroy
  menuBar $name $::under($name)
  puts "$name made again"
}
# The button "Again" right of the text field, whose script is given.
proc againButton {script} {
  .widget.top.createpushbutton again -managed -labelString Again -bottom {} -left .widget.top.t -activate $script
}
# F10 and Down: tells which pane that posts, then Escape leaves the menu.
proc postByF10 {} {
  key F10
  key Down
  puts "F10 posts [postedMenus]"
  key Escape
  key Escape
}
# A dialog "Dialog" (not shown yet) with a text field.
proc dialog {} {
  .widget.createkwdialog d -buttonType okCancel -dialogTitle Dialog
  .widget.d.createtextfield dt -managed
}

proc window {} { return [lindex [exec xdotool search --onlyvisible --name ^ztcl\$] 0] }
# The window of that title, once it shows and has settled.
proc ready {title} {
  set pattern [list ^$title\$]
  waitUntil "\[shown $pattern\] && \[settled $pattern\]"
  return [lindex [exec xdotool search --onlyvisible --name ^$title\$] 0]
}
# A click into the main window; returns once what it set off has settled.
proc click {x y} {
  exec xdotool mousemove --window [window] $x $y click --delay 0 1
  waitUntil {[settled .]}
}
proc key {key} {
  exec xdotool key $key
  waitUntil {[settled .]}
}
# The widget destroyed from a Tcl timer; returns once it has gone.
proc destroyLater {path} {
  after 0 [list $path.destroy]
  set parent [join [lrange [split $path .] 0 end-1] .]
  set child [lindex [split $path .] end]
  waitUntil "!\[$parent.haschild $child\]"
  waitUntil {[settled .]}
}
# Types "take" wherever the keyboard goes, and tells what t reads once it
# reads that (or once the wait gave up).
proc typeInto {} {
  exec xdotool type take
  waitUntil {[.widget.top.t.getstring] eq "take"}
  puts "typed \"[.widget.top.t.getstring]\""
}
# A click on the button Go at the bottom right runs its script.
proc clickGo {} {
  click 280 188
  waitUntil {$::went > 0}
  puts "Go clicked $::went"
}

.widget.createform top -width 300 -height 200
.widget.top.createtextfield t -managed -left {} -bottom {} -columns 10
.widget.top.createpushbutton go -managed -labelString Go -right {} -bottom {} -activate {incr ::went}
set i [lsearch -exact $rows $name]
eval [lindex $rows [expr {$i + 1}]]
.widget.top.manage
after idle [list go "focusOn ztcl\n[lindex $rows [expr {$i + 2}]]\nclickGo\nexit 0"]
.main_loop
