# Ten tabs in a tab box that cannot show them all, under real pointer and key
# input through xdotool, in the layout the argument names:
#   added  the box fills a 420-pixel form; its first three tabs fit, the seven
#          others are added once it is on screen;
#   width  the box has "-width 300" in the same form and no right attachment;
#   clipped  the same without the width: the form lays the box out as wide as
#          its tabs, past the form's own edge, and shows 420 pixels of it.
# What the screen shows is read back (ZTCL_XSHOT writes the row as PPM, and
# PNG screenshots to the working directory): how wide the box is, whether the
# arrows show at its right end (their light left and dark right edges), and
# which tabs the mouse reaches (sweeps of clicks along the row, which also meet
# the arrows) and the keyboard (Right, Shift-Tab and space, Tab and space,
# Left). "-tabSelected" records every tab reached, the current one counting
# from the start of each part. The form sits at the top left of the screen.
source [file join [file dirname [info script]] input_steps.tcl]
source [file join [file dirname [info script]] tabbox_steps.tcl]
set ::layout [lindex $argv 0]

# The row's pixels, 420 by 40 from the top left, as a byte string of RGB.
proc row {} {
  exec $::env(ZTCL_XSHOT) row.ppm 0 0 420 40
  set file [open row.ppm rb]
  set data [read $file]
  close $file
  # The header: P6, width, height, 255, each ended by one white space.
  regexp {^P6\s(\d+)\s(\d+)\s255\s} $data header
  return [string range $data [string length $header] end]
}
proc grey {pixels x y} {
  binary scan $pixels @[expr {($y * 420 + $x) * 3}]cu grey
  return $grey
}
# The box's right end: the dark right edge of the page's border at y 30.
proc boxWidth {pixels} {
  for {set x 419} {$x > 0} {incr x -1} {
    if {[grey $pixels $x 30] < 128 && [grey $pixels [expr {$x - 1}] 30] < 128} { return [expr {$x + 1}] }
  }
  return "more than 420"
}
# Where the row ends on the screen: at the box's end, or the form's.
proc rowEnd {width} { return [expr {[string is integer $width] ? $width : 420}] }
# The arrows end the row at x right: a light left edge and a dark right one.
proc arrowsShow {pixels right} {
  foreach y {5 10 15} {
    if {[grey $pixels [expr {$right - 32}] $y] < 200 || [grey $pixels [expr {$right - 1}] $y] > 128
        || [grey $pixels [expr {$right - 2}] $y] > 128} { return no }
  }
  return yes
}
proc report {what} {
  set pixels [row]
  set width [boxWidth $pixels]
  puts "$what: box $width wide, arrows [arrowsShow $pixels [rowEnd $width]],\
        reached [reachedInOrder], current [.widget.f.tb.currenttab]"
  set ::reached [list [.widget.f.tb.currenttab]]
}
proc shot {name} { exec $::env(ZTCL_XSHOT) tabbox_reach_${::layout}_$name.png 0 0 420 60 }

.widget.createform f -managed -width 420 -height 150
if {$::layout eq "added"} {
  .widget.f.createtabbox tb -left {} -top {} -right {} -bottom {} -tabSelected recordReached
  foreach name [lrange $::tabs 0 2] { .widget.f.tb.addtab $name }
  whenSettled {
    foreach name [lrange $::tabs 3 end] { .widget.f.tb.addtab $name }
  }
} else {
  set width [expr {$::layout eq "width" ? {-width 300} : {}}]
  .widget.f.createtabbox tb -left {} -top {} {*}$width -bottom {} -tabSelected recordReached
  foreach name $::tabs { .widget.f.tb.addtab $name }
}
.widget.f.tb.manage

whenSettled {
  set ::win [exec xdotool search --sync --onlyvisible --name {^ztcl$}]
  exec xdotool windowfocus --sync $::win
  shot start
  set ::right [rowEnd [boxWidth [row]]]
  report start
}
# A sweep of clicks every 20 pixels along the row, then clicks where the row
# ends as it shows at the start: nine on the right arrow, nine on the left.
proc click {x} { exec xdotool mousemove $x 10 mousedown 1 mouseup 1 }
proc clickFromRight {d} { click [expr {$::right - $d}] }
for {set x 5} {$x < 420} {incr x 20} { then 0 [list click $x] }
for {set i 0} {$i < 18} {incr i} { then 0 [list clickFromRight [expr {$i < 9 ? 8 : 24}]] }
whenSettled {
  shot mouse
  report mouse
}
# The focus is on the label of the tab the arrows reached last: the first.
keys Right 9 Right
then 0 { shot right }
keys "Shift-Tab and space" 9 {shift+Tab space}
keys "Tab and space" 9 {Tab space}
keys Left 9 Left
then 0 { shot left }
run
.main_loop
