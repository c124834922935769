# Widgets whose texts a user's resource file gives (the way a program's labels
# are translated), under valgrind: each row builds its widgets in a form,
# shows them and destroys them three times. Nothing reads or writes memory it
# should not, nor frees anything twice: each text Motif converts for a widget
# is freed once, as the widget goes. Rows: "resource", labels, buttons, a
# scale, a frame's title and menus with their texts from the file alone;
# "set", the same with texts the script also gives as it makes them and
# replaces later; "callback", toggles with their texts from the file that
# destroy themselves or their form from their own callback; "boxes", dialogs;
# "lists", lists, a kwlist and a combo box given their items by the file with
# their count, and a list given its items and selected items without their
# counts (it takes them whole), an item added to each afterwards; "torn-off",
# a menu bar whose inner pane is torn off (its window takes its title from
# the file) before the form goes.
#
# Usage: resource_texts_valgrind.tcl <valgrind> <ztcl> <suppressions> [<rows>]:
# runs each row (or those named, joined by commas) in a ztcl of its own under
# valgrind (side by side, on displays of their own) with the resource file
# named by XENVIRONMENT, and tells what each did and what valgrind found (its
# log stays in the working directory). A row runs with the arguments
# "row <name>". The ztcl must be built without sanitizers.

set rows {resource set callback boxes lists torn-off}

if {[lindex $argv 0] ne "row"} {
  source [file join [file dirname [info script]] valgrind_runs.tcl]
  set fd [open texts.resources w]
  puts $fd "*labelString: Take
*acceleratorText: Ctrl+T
*titleString: Takes
*tearOffTitle: Takes
*messageString: Reading take
! The dialogs' only: the form the main window holds is a bulletin board too.
*boxes*dialogTitle: Takes
*okLabelString: Open
*cancelLabelString: Close
*helpLabelString: Help
*counted*items: one,two,three
*counted*itemCount: 3
*uncounted*items: one,two
*uncounted*selectedItems: two"
  close $fd
  file mkdir takes
  foreach take {a b c} { close [open [file join takes $take.mot] w] }
  set ::env(XENVIRONMENT) [file join [pwd] texts.resources]
  valgrindEach $argv [info script] row $rows 1
  exit 0
}

# One row, as a coroutine inside the main loop.
fconfigure stdout -buffering line
lassign $argv - row
source [file join [file dirname [info script]] input_steps.tcl]

# Clicks File, then More low in its pane (below the pane's tear-off line),
# then the tear-off line at the top of More's pane; the pane then shows in a
# window of its own, titled by the resource file. Motif takes no click on a
# pane within the double-click time of the one that posted it.
proc tearOff {} {
  set window [lindex [exec xdotool search --onlyvisible --name ^ztcl\$] 0]
  exec xdotool mousemove --window $window 15 12 click --delay 0 1
  set ::clicked [serverTime]
  waitUntil {[postedMenus] == 1}
  lassign [lindex [menuWindows] end] id x y w h
  clickAt [expr {$x + 20}] [expr {$y + $h * 3 / 4}]
  waitUntil {[postedMenus] == 2}
  lassign [lindex [menuWindows] end] id x y w h
  clickAt [expr {$x + $w / 2}] [expr {$y + 5}]
  waitUntil {[postedMenus] == 0 && [shown {^Takes$}] && [settled .]}
}
proc clickAt {x y} {
  waitUntil {[pastDoubleClick $::clicked]}
  exec xdotool mousemove $x $y click --delay 0 1
  set ::clicked [serverTime]
}

# Labels, buttons, a scale, a frame's title, a menu bar with a pane and an
# option menu; with -labelString each given a text of its own.
proc labels {f args} {
  $f.createlabel l -managed -left {} -top {} {*}$args
  $f.createlabelgadget g -managed -left $f.l -top {} {*}$args
  $f.createpushbutton b -managed -left {} -top $f.l {*}$args
  $f.createtogglebutton t -managed -left $f.b -top $f.l {*}$args
  $f.createscale s -managed -orientation horizontal -left {} -top $f.b
  $f.createframe r -managed -left {} -top $f.s
  $f.r.createlabel l -managed -childType title {*}$args
  $f.createmenubar bar -managed -left {} -right {} -top $f.r
  $f.bar.createpulldownmenu p
  foreach take {one two} { $f.bar.p.createpushbutton $take -managed {*}$args }
  $f.bar.createcascadebutton c -managed -subMenuId $f.bar.p {*}$args
  $f.createpulldownmenu op
  foreach take {one two} { $f.op.createpushbutton $take -managed {*}$args }
  $f.createoptionmenu o -managed -subMenuId $f.op -menuHistory $f.op.two -left {} -top $f.bar {*}$args
}

proc build {row f} {
  switch $row {
    resource { labels $f }
    set {
      labels $f -labelString Given
      foreach w {l g b t r.l bar.c bar.p.one o} { $f.$w.set -labelString Replaced }
    }
    callback {
      $f.createtogglebutton self -managed -left {} -top {} -valueChanged [list $f.self.destroy]
      $f.createform inner -managed -left {} -top $f.self
      $f.inner.createtogglebutton t -managed -left {} -top {} -valueChanged [list $f.inner.destroy]
    }
    boxes {
      $f.createdialog d
      $f.d.createlabel l -managed
      $f.d.manage
      $f.createkwdialog k -buttonType okCancel
      $f.k.createlabel l -managed
      $f.k.manage
      $f.createkwworkingdialog w -title Working -message {Reading take}
      $f.w.manage
      $f.createfileselectiondialog s
      $f.s.setdirectory [file join [pwd] takes]/
      $f.s.manage
    }
    torn-off {
      $f.createmenubar bar -managed -left {} -right {} -top {}
      $f.bar.createpulldownmenu p
      $f.bar.p.createpulldownmenu q
      $f.bar.p.q.createpushbutton deep -managed -labelString Deep
      $f.bar.p.createcascadebutton more -managed -subMenuId $f.bar.p.q -labelString More
      $f.bar.createcascadebutton file -managed -subMenuId $f.bar.p -labelString File
    }
    lists {
      $f.createform counted -managed -left {} -top {}
      $f.counted.createlist l -left {} -top {}
      $f.counted.createkwlist k -visibleItemCount 4 -left $f.counted.l -top {}
      $f.counted.createkwcombobox c -left $f.counted.k -top {}
      $f.createlist uncounted -left {} -top $f.counted
      foreach w {counted.l counted.k counted.c uncounted} {
        $f.$w.additem take
        $f.$w.manage
      }
    }
  }
}

.widget.createform top -managed -width 420 -height 420
after idle [list go {
  if {[catch {
    set f .widget.top.$row
    for {set round 0} {$round < 3} {incr round} {
      .widget.top.createform $row -left {} -top {} -right {} -bottom {}
      build $row $f
      $f.manage
      waitUntil {[shown ^ztcl$] && [settled ^ztcl$]}
      if {$row eq "torn-off"} { tearOff }
      if {$row eq "callback"} {
        $f.self.setstate 1 1
        $f.inner.t.setstate 1 1
        waitUntil {[settled ^ztcl$]}
        if {[$f.haschild self] || [$f.haschild inner]} { error "not destroyed by their callbacks" }
      }
      $f.destroy
      waitUntil {[settled ^ztcl$]}
    }
  } message]} {
    puts $message
    exit 1
  }
  puts "shown and destroyed 3 times"
  exit 0
}]
.main_loop
