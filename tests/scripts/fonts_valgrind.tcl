# Widgets with the fonts a user's resource file gives, under valgrind: a menu
# bar whose cascade and an option menu whose label have mnemonics (underlined
# as drawn), a label, a text field, a text and a list, in a form shown and
# destroyed three times; with the core fonts of the fallback resources (row
# "core") and with a render table of an Xft font (row "xft": the widgets below
# the form "xft"). Nothing reads or writes memory it should not: the render
# tables Motif converts for each widget and the Xft draws of their windows
# are freed as the widgets go.
#
# Usage: fonts_valgrind.tcl <valgrind> <ztcl> <suppressions> [<rows>]: runs
# each row (or those named, joined by commas) in a ztcl of its own under valgrind (side by side, on displays of their own)
# with the resource file named by XENVIRONMENT, and tells what each did and
# what valgrind found (its log stays in the working directory). A row runs
# with the arguments "row <name>". The ztcl must be built without sanitizers.

set rows {core xft}

if {[lindex $argv 0] ne "row"} {
  source [file join [file dirname [info script]] valgrind_runs.tcl]
  set fd [open fonts.resources w]
  puts $fd "*xft*renderTable: xft
*renderTable.xft.fontType: FONT_IS_XFT
*renderTable.xft.fontName: DejaVu Sans
*renderTable.xft.fontSize: 11
*file.mnemonic: F
*o.mnemonic: T"
  close $fd
  set ::env(XENVIRONMENT) [file join [pwd] fonts.resources]
  valgrindEach $argv [info script] row $rows 1
  exit 0
}

# One row, as a coroutine inside the main loop.
fconfigure stdout -buffering line
lassign $argv - row
source [file join [file dirname [info script]] input_steps.tcl]

proc build {row} {
  set f .widget.top.$row
  .widget.top.createform $row -left {} -top {} -right {} -bottom {}
  $f.createmenubar bar -managed -left {} -top {} -right {}
  $f.bar.createpulldownmenu p
  $f.bar.p.createpushbutton open -managed -labelString Open
  $f.bar.createcascadebutton file -managed -subMenuId $f.bar.p -labelString File
  $f.createpulldownmenu op
  foreach take {one two} { $f.op.createpushbutton $take -managed -labelString "Take $take" }
  $f.createoptionmenu o -managed -subMenuId $f.op -menuHistory $f.op.two -labelString Take -left {} -top $f.bar
  $f.createlabel l -managed -labelString "Take 12" -left {} -top $f.o
  $f.createtextfield t -managed -columns 12 -left {} -top $f.l
  $f.t.setstring "take 12"
  $f.createtext x -managed -rows 2 -editMode multi_line -left {} -top $f.t
  $f.x.setstring "take 1\ntake 2"
  $f.createlist s -left {} -top $f.x
  foreach take {one two three} { $f.s.additem "take $take" }
  $f.s.manage
  $f.manage
}

.widget.createform top -managed -width 320 -height 320
after idle [list go {
  if {[catch {
    for {set round 0} {$round < 3} {incr round} {
      build $row
      waitUntil {[shown ^ztcl$] && [settled ^ztcl$]}
      .widget.top.$row.destroy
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
