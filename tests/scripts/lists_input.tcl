# Lists and combo boxes driven by real X input through xdotool: a double
# click in a list, arrow keys in combo box text fields, and the popup list
# opened, closed and chosen from with the mouse (the second box's; the first
# box's popup is never realized). The form sits at the top left of the screen,
# so window coordinates are screen coordinates: the second box's editable text
# field ends at y 58, where its popup begins.
source [file join [file dirname [info script]] input_steps.tcl]
proc report {name} { puts "$name: [.widget.f.$name.textstring], changes $::changes($name)" }

.widget.createform f -managed -width 400 -height 300
array set ::changes {c1 0 c2 0}
.widget.f.createkwcombobox c1 -left {} -top {} -maxLength 10 -valueChanged {incr ::changes(c1)}
.widget.f.createkwcombobox c2 -left {} -top .widget.f.c1 -maxLength 10 -editable 1 -valueChanged {incr ::changes(c2)}
foreach name {c1 c2} {
  foreach item {one two three} {.widget.f.$name.additem $item}
  .widget.f.$name.manage
}
set ::defaults 0
set ::selects 0
.widget.f.createkwlist l -left {} -top .widget.f.c2 -columns 10 -default {incr ::defaults} -select {incr ::selects}
.widget.f.l.additem only
.widget.f.l.manage

# Each step waits for what the one before set off; the arrow discards a
# click within the double-click time of the one before, so the step that
# clicks it again waits until the server's clock is past that. The double
# click in the list is one xdotool command without delay, which keeps its
# clicks within the double-click time on a busy machine too.
set isOpen {[lindex [popupGeometry] 0] eq "open"}
await {[settled .]} {
  set ::win [exec xdotool search --sync --onlyvisible --name {^ztcl$}]
  exec xdotool windowfocus --sync $::win
  exec xdotool mousemove --window $::win 40 85 click --repeat 2 --delay 0 1
}
whenSettled {
  puts "double click: default $::defaults, select at least once [expr {$::selects >= 1}]"
  puts "list selection: [.widget.f.l.selecteditem]"
  report c1
  exec xdotool mousemove --window $::win 60 12 click --delay 0 1
}
whenSettled { exec xdotool key Down }
whenSettled { exec xdotool key Down }
whenSettled { exec xdotool key Down }
whenSettled { exec xdotool key Up }
whenSettled {
  report c1
  exec xdotool mousemove --window $::win 60 37 click --delay 0 1
}
whenSettled { exec xdotool key Up }
whenSettled {
  report c2
  puts "c2 selection: [catch {.widget.f.c2.selecteditem} message] $message"
  exec xdotool key Down
}
whenSettled {
  report c2
  puts "popup before the click: [popupGeometry]"
  exec xdotool mousemove --window $::win 133 37 click --delay 0 1
  set ::arrowClicked [serverTime]
}
await $isOpen {
  lassign [popupGeometry] state x y
  puts "after an arrow click: $state at x $x y $y"
  exec xdotool mousemove 300 250 click --delay 0 1
}
whenSettled {
  puts "after a press outside: [lindex [popupGeometry] 0]"
  report c2
}
await {[pastDoubleClick $::arrowClicked]} { exec xdotool mousemove --window $::win 133 37 click --delay 0 1 }
await $isOpen {
  lassign [popupGeometry] state x y
  puts "reopened: $state"
  # The second item of the list, in the popup's list below its margins.
  exec xdotool mousemove 30 [expr {$y + 7 + 17 + 8}] click --delay 0 1
}
whenSettled {
  puts "after choosing with the mouse: [lindex [popupGeometry] 0]"
  report c2
  puts "c2 selection: [.widget.f.c2.selecteditemposition]"
}
run
.main_loop
