# A child destroyed in a container that is not on screen, while the program's
# window is up: a form made unmanaged (never shown, or shown and unmanaged
# again), a dialog, a tab page. Each row builds its container twice, without
# a button b and with it going before the container is managed, then manages
# it; the other children (buttons a and d, a label c), placed by x and y (d
# moved by `set -x` once b is gone) or attached to each other (c below b, and
# below a once b goes), must lie and look alike in both, as read back from the
# X server (their windows' geometry, a screenshot of the container); a real
# click (xdotool) on a must run its script. Screenshots (ZTCL_XSHOT) go to the
# working directory.
source [file join [file dirname [info script]] input_steps.tcl]
source [file join [file dirname [info script]] window_tree.tcl]

# kind: {window title, depth of the container's children in its window tree}
set kinds {
  form   {ztcl 3}
  hidden {ztcl 3}
  dialog {Unshown 2}
  tab    {ztcl 5}
}
set rows {}
foreach kind [dict keys $kinds] {
  foreach layout {placed attached} { lappend rows [list $kind $layout] }
}

# The container of the kind, unmanaged; answers the path its children go under.
proc container {kind} {
  switch $kind {
    form - hidden {
      .widget.top.createform f -left {} -top {} -right {} -bottom {}
      return .widget.top.f
    }
    dialog {
      .widget.createdialog f -dialogTitle Unshown -width 240 -height 120
      return .widget.f
    }
    tab {
      .widget.top.createtabbox f -left {} -top {} -right {} -bottom {}
      return [.widget.top.f.addtab page]
    }
  }
}
proc target {kind} { return [expr {$kind eq "dialog" ? ".widget.f" : ".widget.top.f"}] }
proc children {c layout withB} {
  set a [list -activate {incr ::hits}]
  if {$layout eq "placed"} {
    $c.createpushbutton a -managed -labelString A -x 10 -y 10 {*}$a
    if {$withB} { $c.createpushbutton b -managed -labelString B -x 10 -y 50 }
    $c.createlabel c -managed -labelString C -x 80 -y 10
    $c.createpushbutton d -managed -labelString D -x 80 -y 50
  } else {
    $c.createpushbutton a -managed -labelString A -left {} -top {} {*}$a
    if {$withB} { $c.createpushbutton b -managed -labelString B -left {} -top $c.a }
    $c.createlabel c -managed -labelString C -left {} -top [expr {$withB ? "$c.b" : "$c.a"}]
    $c.createpushbutton d -managed -labelString D -left $c.a -right {} -top {}
  }
}
# Builds the row's container with or without b, and manages it; the hidden
# form is shown with its children first, then unmanaged.
proc build {withB} {
  lassign $::row kind layout
  lassign [dict get $::kinds $kind] title
  set c [container $kind]
  children $c $layout $withB
  if {$kind eq "hidden"} {
    [target $kind].manage
    waitUntil {[settled ^ztcl$]}
    [target $kind].unmanage
  }
  if {$withB} { $c.b.destroy }
  if {$layout eq "placed"} { $c.d.set -x 120 }
  [target $kind].manage
  waitUntil "\[shown ^$title\$\] && \[settled ^$title\$\]"
}
# The container's window {width height rootX rootY} (the largest at its
# depth) and its children's geometry in it, as the X server has them; a
# screenshot of the container.
proc readBack {name} {
  lassign $::row kind layout
  lassign [dict get $::kinds $kind] title depth
  set box {0 0}
  set children {}
  set inside 0
  foreach w [windowTree [windowId $title]] {
    lassign $w d width height x y rootX rootY
    if {$d < $depth} { set inside 0 }
    if {$d == $depth - 1 && $width * $height > [lindex $box 0] * [lindex $box 1]} {
      set box [list $width $height $rootX $rootY]
      set children {}
      set inside 1
    }
    if {$d == $depth && $inside} { lappend children ${width}x$height+$x+$y }
  }
  exec $::env(ZTCL_XSHOT) $name.png {*}[lrange $box 2 3] {*}[lrange $box 0 1]
  return [list $box $children]
}
# A click on a, 15 pixels into the container: a lies there in both layouts.
proc clickA {box} {
  lassign $box - - rootX rootY
  set hits $::hits
  exec xdotool mousemove [expr {$rootX + 15}] [expr {$rootY + 15}] click 1
  waitUntil "\$::hits > $hits || \[settled .\]"
  return [expr {$::hits > $hits ? "reached" : "missed"}]
}
proc removeContainer {} {
  lassign $::row kind
  [target $kind].destroy
  if {$kind eq "dialog"} { waitUntil {![shown ^Unshown$]} }
}
proc testRow {} {
  lassign $::row kind layout
  set name destroyed_before_shown_${kind}_$layout
  build 0
  lassign [readBack ${name}_without] boxWithout childrenWithout
  removeContainer
  build 1
  lassign [readBack $name] box children
  set click [clickA $box]
  removeContainer
  set geometry [expr {$box eq $boxWithout && $children eq $childrenWithout ? "same" : "$box $children against $boxWithout $childrenWithout"}]
  set pixels [exec $::env(ZTCL_XSHOT) --diff $name.png ${name}_without.png]
  puts "$kind $layout: children $children; as built without b: geometry $geometry, pixels $pixels; click on a: $click"
}

set ::hits 0
.widget.createform top -managed -width 300 -height 200
await {[shown ^ztcl$] && [settled ^ztcl$]} {}
foreach row $rows { then 0 [list set ::row $row]; then 0 testRow }
run
.main_loop
