# The keys of a menu bar (xdotool), in the main window and in a dialog
# (createdialog) that has the input focus: the bar made before the dialog
# shows, after it shows, or made again once it shows (by a script, by the
# script of a button of the dialog, by the script of the bar's own item
# chosen by keys). The bar has the cascades File (mnemonic G; its items Open,
# mnemonic O, and Reload) and Edit (mnemonic D; its item Copy). Each row
# types, with the pointer over the bar's window, and tells which item ran:
#   Alt+G, Return           File's pane posts, Return runs Open;
#   Alt+D, Return           Edit's pane posts, Return runs Copy;
#   Alt+G, O                Open runs by its mnemonic;
#   F10, Down, Return       the bar takes the keyboard, Down posts File's
#                           pane, Return runs Open.
# Motif acts on a mnemonic as its key goes up, with Alt still down: Alt is
# let go after the letter.
#
# Usage: dialog_menu_keys.tcl <ztcl>, or <valgrind> <ztcl> <suppressions>
# [<rows>] for the ztcl built without sanitizers: each row runs in a ztcl of
# its own, side by side on displays of their own, with the mnemonics from a
# resource file named by XENVIRONMENT. A row alone runs with the arguments
# "row <name>".

# name, what is built before anything shows (in `.widget.top`, or in the
# dialog `.widget.d`), and the script run once the dialog (or the main
# window) shows with the keyboard focus, before the keys.
set rows {
  main {menuBar .widget.top} {}
  before {dialog; menuBar .widget.d} {}
  after {dialog} {
    menuBar .widget.d
  }
  remade {dialog; menuBar .widget.d} {
    remakeBar
  }
  remade-by-button {dialog; menuBar .widget.d} {
    exec xdotool mousemove --window [window Dialog] 10 10 click --delay 0 1
    waitUntil {$::made > 1}
  }
  remade-by-item {dialog; menuBar .widget.d} {
    pointAtBar
    keys F10 Down Down Return
    waitUntil {$::made > 1}
  }
}

if {[lindex $argv 0] ne "row"} {
  source [file join [file dirname [info script]] valgrind_runs.tcl]
  set fd [open keys.resources w]
  puts $fd "*bar.file.mnemonic: G
*bar.edit.mnemonic: D
*file_pane.open.mnemonic: O"
  close $fd
  set ::env(XENVIRONMENT) [file join [pwd] keys.resources]
  runRows $argv [info script] $rows
  exit 0
}

# One row, as a coroutine inside the main loop.
fconfigure stdout -buffering line
lassign $argv - name
source [file join [file dirname [info script]] input_steps.tcl]
set ::made 0
set ::chosen {}

# The menu bar "bar" in the form, right of its button "again" where it has
# one. Reload makes the bar again in its own callback.
proc menuBar {form} {
  set ::barForm $form
  set left [expr {[$form.haschild again] ? [list -left $form.again] : {-left {}}}]
  $form.createmenubar bar -managed {*}$left -top {} -right {}
  $form.bar.createpulldownmenu file_pane
  $form.bar.file_pane.createpushbutton open -managed -labelString Open -activate {set ::chosen Open}
  $form.bar.file_pane.createpushbutton reload -managed -labelString Reload -activate remakeBar
  $form.bar.createcascadebutton file -managed -subMenuId $form.bar.file_pane -labelString File
  $form.bar.createpulldownmenu edit_pane
  $form.bar.edit_pane.createpushbutton copy -managed -labelString Copy -activate {set ::chosen Copy}
  $form.bar.createcascadebutton edit -managed -subMenuId $form.bar.edit_pane -labelString Edit
  incr ::made
}
proc remakeBar {} {
  $::barForm.bar.destroy
  menuBar $::barForm
  puts "bar made again"
}
# The dialog "Dialog" (not shown yet): the button "again" at the top left,
# which makes the bar again, and a text field below it.
proc dialog {} {
  .widget.createdialog d -dialogTitle Dialog -autoUnmanage 0
  .widget.d.createpushbutton again -managed -labelString Again -left {} -top {} -activate remakeBar
  .widget.d.createtextfield t -managed -left {} -top .widget.d.again -bottom {} -columns 12
}

proc window {title} { return [lindex [exec xdotool search --onlyvisible --name ^$title\$] 0] }
# The pointer over the bar: at the top right corner of the bar's window,
# which the bar, attached to the top and the right, fills.
proc pointAtBar {} {
  set title [expr {$::barForm eq ".widget.top" ? "ztcl" : "Dialog"}]
  set window [window $title]
  regexp {Width:\s+(\d+)} [exec xwininfo -id $window] - width
  exec xdotool mousemove --window $window [expr {$width - 5}] 5
  waitUntil {[settled .]}
}
# Each key pressed and let go, once what the one before set off has settled.
proc keys {args} {
  foreach key $args {
    exec xdotool key $key
    waitUntil {[settled .]}
  }
}
# Alt held down while the letter goes down and up.
proc altKey {letter} {
  exec xdotool keydown alt key $letter keyup alt
  waitUntil {[settled .]}
}
# Each step: its name, the keys that post a pane, and the keys that then
# choose an item.
set steps {
  {Alt+G, Return} {altKey g} {keys Return}
  {Alt+D, Return} {altKey d} {keys Return}
  {Alt+G, O} {altKey g} {keys o}
  {F10, Down, Return} {keys F10 Down} {keys Return}
}
# Types each step and tells which item it ran, once one ran (or once a wait
# gave up: no pane posted, or nothing ran); Escape takes down what it left
# posted.
proc typeSteps {} {
  foreach {label post choose} $::steps {
    set ::chosen {}
    eval $post
    waitUntil {[postedMenus] > 0}
    if {[postedMenus] == 0} {
      puts "$label: no pane posted"
      continue
    }
    eval $choose
    waitUntil {$::chosen ne ""}
    puts "$label: [expr {$::chosen eq "" ? "nothing" : "$::chosen runs"}]"
    for {set i 0} {$i < 3 && [postedMenus] > 0} {incr i} { keys Escape }
  }
}

.widget.createform top -width 300 -height 200
.widget.top.createtextfield t -managed -left {} -bottom {} -columns 10
set i [lsearch -exact $rows $name]
eval [lindex $rows [expr {$i + 1}]]
.widget.top.manage
after idle [list go [string map [list @SCRIPT@ [lindex $rows [expr {$i + 2}]]] {
  focusOn ztcl
  if {[.widget.haschild d]} {
    .widget.d.manage
    focusOn Dialog
  }
  @SCRIPT@
  pointAtBar
  typeSteps
  exit 0
}]]
.main_loop
