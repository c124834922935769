# Ten tabs in a 420-pixel tab box, under real pointer and key input through
# xdotool: every tab can be reached by the mouse (sweeps of clicks along the
# row, which also meet the arrows at its right end) and by the keyboard (Left
# on a focused label, Tab and space, Shift-Tab and space, Right). "-tabSelected"
# records every tab the user reached, the current one counting from the start
# of each part. The form sits at the top left of the screen. Screenshots
# (ZTCL_XSHOT) go to the working directory.
source [file join [file dirname [info script]] input_steps.tcl]
source [file join [file dirname [info script]] tabbox_steps.tcl]
proc report {what} {
  puts "$what: reached [reachedInOrder], current [.widget.f.tb.currenttab]"
  set ::reached [list [.widget.f.tb.currenttab]]
}
proc shot {name} { exec $::env(ZTCL_XSHOT) $name 0 0 420 60 }

.widget.createform f -managed -width 420 -height 150
.widget.f.createtabbox tb -left {} -top {} -right {} -bottom {} -tabSelected recordReached
foreach name $::tabs { .widget.f.tb.addtab $name }
.widget.f.tb.manage

await {[settled .]} {
  set ::win [exec xdotool search --sync --onlyvisible --name {^ztcl$}]
  exec xdotool windowfocus --sync $::win
  shot tabbox_narrow_start.png
  report start
}
# Four sweeps of clicks every 20 pixels along the row.
for {set sweep 0} {$sweep < 4} {incr sweep} {
  for {set x 5} {$x < 420} {incr x 20} {
    then 0 [list exec xdotool mousemove $x 10 click --delay 0 1]
  }
}
await {[settled .]} {
  shot tabbox_narrow_mouse.png
  report mouse
}
# The focus is on the last label clicked.
keys Left 9 Left
await {[settled .]} { shot tabbox_narrow_left.png }
keys "Tab and space" 9 {Tab space}
await {[settled .]} { shot tabbox_narrow_tab.png }
keys "Shift-Tab and space" 9 {shift+Tab space}
keys Right 9 Right
run
.main_loop
