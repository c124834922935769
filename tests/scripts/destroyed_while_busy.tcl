# A callback script that destroys its own widget, the form that holds it or
# .widget, then keeps events flowing (processevents, or update once .widget is
# gone) while the user clicks where the widget was (xdotool): the widget left
# the screen at once (the screen shows what it showed before the widget
# appeared, read back with xshot), the callback does not run again, haschild
# no longer finds it and its commands answer as for a destroyed widget; ztcl
# goes on and ends normally. Screenshots taken during the loop go to the
# working directory as destroyed_<kind>_<target>.png.
# Usage: destroyed_while_busy.tcl ztcl [root kind]; the rows that destroy
# .widget run in a ztcl of their own, one after the other, before this one
# shows anything.
lassign $argv ztcl target only
source [file join [file dirname [info script]] input_steps.tcl]

# kind, build (makes .widget.f.w, unmanaged, with the callback script "hit"),
# where clicks go: points x y in the main window, the first one sets the
# callback off (items b and c of the list, rows a and b of the hierarchical
# list), or "centre" of the window titled Destroying.
set kinds {
  list {
    .widget.f.createkwlist w -visibleItemCount 3 -columns 12 -select hit
    foreach item {a b c} { .widget.f.w.additem $item }
  } {{40 43} {40 60}}
  hlist {
    .widget.f.createkwhlist w -visibleItemCount 3 -select hit
    foreach item {a b c} { .widget.f.w.additem $item }
  } {{60 20} {60 37}}
  button {
    .widget.f.createpushbutton w -labelString Push -activate hit
  } {{15 10}}
  dialog {
    .widget.f.createkwdialog w -buttonType ok -dialogTitle Destroying -okCallback hit
  } centre
}

proc shot {name} { exec $::env(ZTCL_XSHOT) $name }
proc difference {a b} { exec $::env(ZTCL_XSHOT) --diff $a $b }
proc flow {} {
  if {$::target eq "root"} { update } else { .widget.processevents }
}
# Clicks at the first point, or with all at each point in turn.
proc clickWhereItWas {{all 0}} {
  set steps {}
  foreach point [expr {$all ? $::points : [lrange $::points 0 0]}] {
    lappend steps mousemove {*}$point click --delay 0 1
  }
  exec xdotool {*}$steps
}
proc hit {} {
  incr ::hits
  switch $::target {
    self {.widget.f.w.destroy}
    form {.widget.f.destroy}
    root {.widget.destroy}
  }
  flow
  for {set i 0} {$i < 3} {incr i} {
    clickWhereItWas 1
    flow
  }
  shot destroyed_$::kind\_$::target.png
  set ::during(hits) $::hits
  set ::during(screen) [difference before.png destroyed_$::kind\_$::target.png]
  catch {.widget.haschild f} ::during(form)
  catch {.widget.f.haschild w} ::during(widget)
  catch {.widget.f.w.manage} ::during(command)
}

proc build {kind build} {
  set ::kind $kind
  set ::hits 0
  array set ::during {hits - screen - form - widget - command -}
  set managed [expr {$::target eq "form" ? "" : "-managed"}]
  .widget.createform f {*}$managed -width 300 -height 200
  eval $build
}
# The steps of a row; for root, .widget is new and not yet shown, the widgets
# already built. The callback runs from the processevents after the click.
proc row {kind build points} {
  if {$::target ne "root"} { then 0 [list build $kind $build] }
  then 0 {
    flow
    if {$::target ne "root"} { shot before.png }
    if {$::target eq "form"} { .widget.f.manage }
    .widget.f.w.manage
  }
  then 0 [list apply {{points} {
    flow
    set title [expr {$points eq "centre" ? "Destroying" : "ztcl"}]
    set window [exec xdotool search --sync --onlyvisible --name "^$title\$"]
    regexp {Position: (\d+),(\d+).*Geometry: (\d+)x(\d+)} [exec xdotool getwindowgeometry $window] -> x y w h
    if {$points eq "centre"} { set points [list [list [expr {$w / 2}] [expr {$h / 2}]]] }
    set ::points {}
    foreach point $points {
      lappend ::points [list [expr {$x + [lindex $point 0]}] [expr {$y + [lindex $point 1]}]]
    }
    shot shown.png
    set ::shown [expr {[difference before.png shown.png] eq "same" ? "no" : "yes"}]
    clickWhereItWas
    flow
  }} $points]
  then 0 {
    clickWhereItWas 1
    flow
    puts "$::kind $::target: shown $::shown, screen during the loop: $::during(screen),\
        callbacks $::during(hits) (after it $::hits), haschild f: $::during(form), w: $::during(widget),\
        .widget.f.w.manage: $::during(command)"
    catch {.widget.f.destroy}
  }
}

if {$target eq "root"} {
  shot before.png
  foreach {k b p} $kinds {
    if {$k eq $only} {
      build $k $b
      row $k $b $p
    }
  }
} else {
  # The main window, shown before the first row; made before the other ztcls
  # run so that this one holds the display (the X server resets once its last
  # client leaves).
  .widget.createform start -managed -width 300 -height 200
  foreach {k b p} $kinds {
    set status [catch {exec $ztcl [info script] $ztcl root $k 2>@1} output options]
    puts $output
    if {$status} { puts "$k root: [dict get $options -errorcode]" }
  }
  then 0 {.widget.start.destroy}
  foreach t {self form} {
    foreach {k b p} $kinds {
      then 0 [list set ::target $t]
      row $k $b $p
    }
  }
}
run
.main_loop
