# The tab box under real pointer and key input through xdotool: clicks on the
# second tab's label with Shift held or with button 3 change nothing; a plain
# click selects it and runs "-tabSelected"; after a click on the first label,
# Tab moves the focus on to the second label and space selects it. The form
# sits at the top left of the screen, so window coordinates are screen
# coordinates; the first tab "a" ends near x 28.
source [file join [file dirname [info script]] input_steps.tcl]
proc report {what} { puts "$what: current [.widget.f.tb.currenttab], selected $::selected" }

.widget.createform f -managed -width 300 -height 200
set ::selected 0
.widget.f.createtabbox tb -tabSelected {incr ::selected} -left {} -top {} -right {} -bottom {}
.widget.f.tb.addtab a
.widget.f.tb.addtab secondtab
.widget.f.tb.manage

whenSettled {
  set ::win [exec xdotool search --sync --onlyvisible --name {^ztcl$}]
  exec xdotool windowfocus --sync $::win
  report start
  exec xdotool mousemove --window $::win 60 10 keydown shift click 1 keyup shift
}
whenSettled {
  report "shift click"
  exec xdotool mousemove --window $::win 60 10 click 3
}
whenSettled {
  report "button 3"
  exec xdotool mousemove --window $::win 60 10 click 1
}
whenSettled {
  report "click"
  exec xdotool mousemove --window $::win 12 10 click 1
}
whenSettled {
  report "click on the first"
  exec xdotool key Tab
}
whenSettled { exec xdotool key space }
whenSettled {
  report "space after tab"
}
run
.main_loop
