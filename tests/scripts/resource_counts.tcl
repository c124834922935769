# Counts a user's resource file gives to widgets that take a table and its
# count, as a stale file gives them (an item taken out, the count left): a
# list's items, selected items and selected positions, a menu's widgets to
# post from, a text's selection array, in lists, combo boxes, file dialogs,
# menus, text fields and texts. Each row writes its resource file,
# makes the widgets under it, shows them, tells what the lists hold and
# destroys them. No count reads past its table: one that does not fit is
# clamped to the table, with a warning naming the widget and the resource; a
# table without its count is taken whole; and the program goes on.
#
# Usage: resource_counts.tcl <ztcl>, or <valgrind> <ztcl> <suppressions>
# [<rows>] for the ztcl built without sanitizers (those rows alone, joined by
# commas): each row runs in a ztcl of its own, side by side on displays of
# their own. A row alone runs with the arguments "row <name>".

# name, the resource file's lines, what is made.
set rows {
  past-end {*items: one,two
            *itemCount: 3} lists
  far-past-end {*items: one,two
                *itemCount: 1000000} lists
  negative {*items: one,two
            *itemCount: -3} lists
  uncounted {*items: one,two} lists
  empty {*items:} lists
  no-table {*itemCount: 5} lists
  selected-past-end {*items: one,two
                     *itemCount: 2
                     *selectedItems: one
                     *selectedItemCount: 9} lists
  selected-uncounted {*items: one,two
                      *itemCount: 2
                      *selectedItems: two} lists
  positions {*items: one,two
             *itemCount: 2
             *selectedPositionCount: 9} lists
  post-from {*postFromCount: 5} menus
  selection-array {*selectionArrayCount: 1000000} texts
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
foreach {row lines kind} $rows { if {$row eq $name} break }
set fd [open $name.resources w]
puts $fd [join [lmap line [split $lines \n] {string trim $line}] \n]
close $fd
set ::env(XENVIRONMENT) [file join [pwd] $name.resources]
file mkdir takes
close [open [file join takes take.mot] w]

# A list, a list of rows, a combo box and a file dialog (its directories and
# files are lists too).
proc lists {f} {
  $f.createlist l -left {} -top {}
  $f.createkwlist k -visibleItemCount 4 -left $f.l -top {}
  $f.createkwcombobox c -left $f.k -top {}
  $f.createfileselectiondialog s
  $f.s.setdirectory [file join [pwd] takes]/
  foreach w {l k c s} { $f.$w.manage }
}
proc tellLists {f} {
  foreach w {l k} {
    if {[catch {$f.$w.selecteditem} selected]} { set selected none }
    puts "$w: [$f.$w.itemcount] items, selected $selected"
  }
  puts "c: [$f.c.itemcount] items"
}
# A menu bar with a pane, an option menu on a pane of its own, and a file
# dialog (its radio box and its popup menu are menus too).
proc menus {f} {
  $f.createmenubar bar -managed -left {} -right {} -top {}
  $f.bar.createpulldownmenu p
  $f.bar.p.createpushbutton open -managed -labelString Open
  $f.bar.createcascadebutton file -managed -subMenuId $f.bar.p -labelString File
  $f.createpulldownmenu op
  foreach take {one two} { $f.op.createpushbutton $take -managed -labelString $take }
  $f.createoptionmenu o -managed -subMenuId $f.op -left {} -top $f.bar
  $f.createfileselectiondialog s
  $f.s.setdirectory [file join [pwd] takes]/
  $f.s.manage
}
# A text field, a text, a scrolled text, a combo box (its text is a text
# field) and a file dialog.
proc texts {f} {
  $f.createtextfield t -managed -left {} -top {}
  $f.createtext x -managed -left $f.t -top {} -editMode multi_line
  $f.createscrolledtext s -managed -left $f.x -top {}
  $f.createkwcombobox c -left {} -top $f.t
  $f.c.manage
  $f.createfileselectiondialog d
  $f.d.setdirectory [file join [pwd] takes]/
  $f.d.manage
}

.widget.createform top -managed -width 420 -height 420
after idle [list go {
  if {[catch {
    .widget.top.createform f -left {} -top {} -right {} -bottom {}
    $kind .widget.top.f
    .widget.top.f.manage
    waitUntil {[shown ^ztcl$] && [settled ^ztcl$]}
    if {$kind eq "lists"} { tellLists .widget.top.f }
    .widget.top.f.destroy
    waitUntil {[settled ^ztcl$]}
  } message]} {
    puts $message
    exit 1
  }
  puts "shown and destroyed"
  exit 0
}]
.main_loop
