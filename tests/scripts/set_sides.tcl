# `set` with a side option attaches the widget to a true sibling, as the
# create commands do, and refuses any other widget. Button a stands at
# x 100, y 80 in the form .widget.f; each row makes button b with its other
# sides attached as the row gives, attaches the row's side to a (or to the
# form) by `set`, reads b's window back from the X server and clicks
# (xdotool) in its middle, which runs b's script. Then `set` names a widget
# of another form, the form names its own child, and a widget itself.
source [file join [file dirname [info script]] input_steps.tcl]
source [file join [file dirname [info script]] window_tree.tcl]

# side, value, b's other attachments
set rows {
  -left   .widget.f.a {-leftAttachment form -topAttachment form -topOffset 80}
  -right  .widget.f.a {-rightAttachment form -topAttachment form -topOffset 80}
  -top    .widget.f.a {-leftAttachment form -leftOffset 100 -topAttachment form}
  -bottom .widget.f.a {-leftAttachment form -leftOffset 100 -bottomAttachment form}
  -left   {}          {-leftAttachment form -leftOffset 50 -topAttachment form -topOffset 80}
}

proc try {script} {
  if {[catch {uplevel #0 $script} result]} { return "error: $result" }
  return ok
}
# b's window {width height x y rootX rootY}: the form's child that is not a.
proc bWindow {} {
  foreach w [windowTree [windowId ztcl]] {
    lassign $w depth width height x y rootX rootY
    if {$depth == 2 && "$x $y" ne "100 80"} { return [lrange $w 1 end] }
  }
  return none
}
proc testRow {side value others} {
  .widget.f.createpushbutton b -managed -labelString B -activate {incr ::hits} {*}$others
  waitUntil {[settled ^ztcl$]}
  set answer [try [list .widget.f.b.set $side $value]]
  waitUntil {[settled ^ztcl$]}
  lassign [bWindow] width height x y rootX rootY
  set hits $::hits
  exec xdotool mousemove [expr {$rootX + $width / 2}] [expr {$rootY + $height / 2}] click 1
  waitUntil "\$::hits > $hits || \[settled .\]"
  puts "set $side \"$value\": $answer; b ${width}x$height+$x+$y, click [expr {$::hits > $hits ? "ran b's script" : "missed b"}]"
  .widget.f.b.destroy
}

set ::hits 0
.widget.createform f -managed -width 300 -height 200
.widget.f.createpushbutton a -managed -labelString A -x 100 -y 80
.widget.createform g
.widget.g.createpushbutton x -managed
.widget.f.createpushbutton c -labelString C
await {[shown ^ztcl$] && [settled ^ztcl$]} {}
foreach {side value others} $rows { then 0 [list testRow $side $value $others] }
then 0 {
  foreach side {-left -right -top -bottom} {
    puts "c set $side to another form's child: [try [list .widget.f.c.set $side .widget.g.x]]"
    puts "form set $side to its own child: [try [list .widget.f.set $side .widget.f.a]]"
    puts "c set $side to itself: [try [list .widget.f.c.set $side .widget.f.c]]"
  }
}
run
.main_loop
