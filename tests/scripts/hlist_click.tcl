# A click on the only row of a one-row list, sent through the input driver
# (xdotool), selects it and runs the -select script.
source [file join [file dirname [info script]] input_steps.tcl]
.widget.createkwhlist hl -select {
  puts "selected row [.widget.hl.selecteditemposition] of [.widget.hl.itemcount]"
  exit 0
}
.widget.hl.additem "the only row"
.widget.hl.manage
puts "before: [.widget.hl.itemisselected]"
# The row lies below the list's top margin (10) and the grid's shadow (2),
# its text right of the expand box.
proc click {} {
  set window [exec xdotool search --sync --onlyvisible --name "^ztcl\$"]
  exec xdotool mousemove --window $window 100 20 click 1
}
set ::stepsDone {}
whenSettled click
after [scaled 30000] {puts "no selection"; exit 1}
run
.main_loop
