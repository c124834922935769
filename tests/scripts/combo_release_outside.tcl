# A combo box's popup under real pointer input through xdotool: a press on an
# item followed by a release outside the popup chooses that item (its text, its
# position, "-valueChanged" once), over the form as over another widget; the
# same item again runs nothing; a press outside closes without choosing; the
# wheel over the list never chooses. The form sits at the top left of the
# screen: the box's arrow near x 133, its popup under the text field with an
# item every 17 pixels. Screenshots (ZTCL_XSHOT) go to the working directory.
source [file join [file dirname [info script]] input_steps.tcl]
proc report {what} {
  set position [expr {[catch {.widget.f.c.selecteditemposition} p] ? "none" : $p}]
  puts "$what: popup [lindex [popupGeometry] 0], text [.widget.f.c.textstring], position $position, changes $::changes"
}
# The middle of item n of the open popup list, below its margins.
proc itemY {n} { expr {[lindex [popupGeometry] 2] + 7 + 17 * $n - 9} }
proc openPopup {} {
  exec xdotool mousemove --window $::win 133 12 click --delay 0 1
  set ::arrowClicked [serverTime]
}
proc shot {name} { exec $::env(ZTCL_XSHOT) $name 0 0 300 200 }

.widget.createform f -managed -width 300 -height 200
set ::changes 0
.widget.f.createkwcombobox c -left {} -top {} -maxLength 10 -valueChanged {incr ::changes}
foreach item {one two three} { .widget.f.c.additem $item }
.widget.f.c.manage

# Each step waits for what the one before set off; the arrow discards a
# click within the double-click time of the one before, so the steps that
# click it wait until the server's clock is past that.
set isOpen {[lindex [popupGeometry] 0] eq "open"}
await {[settled .]} {
  set ::win [exec xdotool search --sync --onlyvisible --name {^ztcl$}]
  exec xdotool windowfocus --sync $::win
  report start
  openPopup
}
await $isOpen { exec xdotool mousemove 30 [itemY 2] click --delay 0 4 click --delay 0 5 click --delay 0 5 }
whenSettled {
  report "wheel over the list"
  exec xdotool mousemove 30 [itemY 2] mousedown 1
}
whenSettled { exec xdotool mousemove 250 150 }
whenSettled {
  shot combo_pressed_moved_out.png
  report "pressed on two, moved out"
  exec xdotool mouseup 1
}
await {[settled .]} {
  shot combo_released_outside.png
  report "released over the form"
}
await {[pastDoubleClick $::arrowClicked]} openPopup
await $isOpen { exec xdotool mousemove 250 150 click --delay 0 1 }
whenSettled { report "press outside" }
await {[pastDoubleClick $::arrowClicked]} openPopup
await $isOpen { exec xdotool mousemove 30 [itemY 3] mousedown 1 }
whenSettled { exec xdotool mousemove 40 12 }
whenSettled { exec xdotool mouseup 1 }
whenSettled { report "pressed on three, released over the text field" }
await {[pastDoubleClick $::arrowClicked]} openPopup
await $isOpen { exec xdotool mousemove 30 [itemY 3] mousedown 1 }
whenSettled { exec xdotool mousemove 250 150 }
whenSettled { exec xdotool mouseup 1 }
whenSettled { report "three again" }
run
.main_loop
