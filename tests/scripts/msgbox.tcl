# Message and question boxes answered the way a user does: keys through the
# input driver (xdotool) and the window manager's close (a WM_DELETE_WINDOW
# client message, sent by the helper named in ZTCL_WM_CLOSE). Timers set
# before each box run inside its wait.
# The key goes once the box has handled its focus (press).
source [file join [file dirname [info script]] input_steps.tcl]
proc wmclose {title} {
  exec $::env(ZTCL_WM_CLOSE) $title
}
after 100 {press Query Return}
puts "Return: [.widget.msgbox "Save the take?" Save Discard]"
after 100 {press Query Escape}
puts "Escape: [.widget.msgbox "Save the take?" Save Discard]"
after 100 {press Query Escape}
puts "Escape, three buttons: [.widget.msgbox "Save the take?" Save Discard Later]"
after 100 {wmclose Query}
puts "closed, three buttons: [.widget.msgbox "Save the take?" Save Discard Later]"
after 100 {wmclose Query}
puts "closed, two buttons: [.widget.msgbox "Save the take?" Save Discard]"

# Unmanaging the box's parent ends the wait without an answer.
.widget.createform form -managed
after 100 {.widget.form.unmanage}
puts "aborted, two buttons: [.widget.form.msgbox "Save the take?" Save Discard]"
.widget.form.manage
after 100 {.widget.form.unmanage}
puts "aborted, three buttons: [.widget.form.msgbox "Save the take?" Save Discard Later]"

# Tcl timers keep running while a box waits.
set ::t 0
after 100 {set ::t 1}
after 1000 {press Query Return}
puts "answered a second later: [.widget.msgbox "Save the take?" Save Discard], t = $::t"

# A box opened by a timer inside another box's wait leaves the outer answer
# to the outer box's own button.
after 300 {
  after 100 {press Warning Return}
  .widget.msgboxwarning "Disk almost full"
  puts "warning closed"
  after 100 {press Query Return}
}
puts "outer: [.widget.msgbox "Save the take?" Save Discard]"
after 100 {press Error Return}
puts "error box: \"[.widget.msgboxerror "Could not save"]\""
