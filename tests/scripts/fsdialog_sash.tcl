# The file dialog's sash under real drags and resizes (xdotool): made
# narrow, the directory pane keeps its minimum width; drags there that cannot
# move the sash (to the right, where the file pane is at its own minimum, or
# a little to the left, short of closing the pane) leave the width the pane
# comes back to when the dialog is widened again. A drag that moves the sash
# makes its width the one to come back to. The pane's width is where the sash
# stands, read back from the X server.
source [file join [file dirname [info script]] input_steps.tcl]
source [file join [file dirname [info script]] window_tree.tcl]

file mkdir dir/sub
close [open dir/file w]
.widget.createfileselectiondialog fs
.widget.fs.setdirectory [file join [pwd] dir]
.widget.fs.manage

proc dialog {} { return [windowId {Select File}] }
# The sash {x rootX rootY}: the window 9 pixels wide beside the panes.
proc sash {} {
  foreach w [windowTree [dialog]] {
    lassign $w depth width height x y rootX rootY
    if {$width == 9 && $height > 100} { return [list $x $rootX $rootY] }
  }
  return none
}
proc size {} {
  regexp {Width: (\d+).*Height: (\d+)} [exec xwininfo -id [dialog]] -> width height
  return [list $width $height]
}
proc settle {} { waitUntil {[settled {^Select File$}]} }
proc report {what} { puts "$what: dialog [lindex [size] 0] wide, Dirs pane [lindex [sash] 0]" }
proc resize {width} {
  exec xdotool windowsize --sync [dialog] $width [lindex [size] 1]
  settle
  report "made $width wide"
}
# Button 1 pressed on the sash, moved by pixels to the right, released.
proc drag {by} {
  lassign [sash] - rootX rootY
  set x [expr {$rootX + 4}]
  set y [expr {$rootY + 100}]
  exec xdotool mousemove $x $y mousedown 1 mousemove [expr {$x + $by}] $y mouseup 1
  settle
  report "sash dragged by $by"
}

await {[shown {^Select File$}] && [settled {^Select File$}]} {
  report shown
  set ::wide [lindex [size] 0]
}
then 0 { resize 380 }
then 0 { drag 100 }
then 0 { drag -10 }
then 0 { resize $::wide }
then 0 { drag 40 }
then 0 { resize 380 }
then 0 { resize $::wide }
run
.main_loop
