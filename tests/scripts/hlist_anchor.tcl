# selectitem and selectitemposition select one item alone under every
# selection policy, as a click on its row does, and a later Shift+click
# extends from that item, as after a click. Four lists of eight rows, one per
# policy, stand side by side; each action of a case goes to all four, clicks
# and Shift+clicks through xdotool. Each line gives, for one case and one
# policy, the rows selected as the list tells them, the rows the screen shows
# highlighted (read back with xshot), and how often -select ran in the case.
# Item ids are the rows. List i stands 150 i pixels from the window's left
# edge; its row r lies at y 20 + 17 r. A screenshot of the second case goes to
# the working directory as hlist_anchor.png.
source [file join [file dirname [info script]] input_steps.tcl]
set policies {single browse multiple extended}
set cases {
  {{click 0} {shift 6}}
  {{click 0} {selectitem 3} {shift 6}}
  {{click 0} {selectitemposition 3} {shift 6}}
  {{click 1} {shift 2} {selectitemposition 4}}
  {{selectitemposition 5} {shift 2}}
  {{selectitem 2} {selectitemposition 6} {shift 4}}
}

.widget.createform f -managed -width 600 -height 180
foreach policy $policies {
  set ::selects($policy) 0
  .widget.f.createkwhlist $policy -left {} -leftOffset [expr {150 * [lsearch $policies $policy]}] -top {} \
      -width 145 -visibleItemCount 8 -selectionPolicy $policy -select [list incr ::selects($policy)]
  foreach text {a b c d e f g h} {.widget.f.$policy.additem $text}
  .widget.f.$policy.manage
}

proc rowY {row} { return [expr {20 + 17 * $row}] }
proc listX {policy} { return [expr {150 * [lsearch $::policies $policy]}] }
proc selects {} {
  set total 0
  foreach policy $::policies { incr total $::selects($policy) }
  return $total
}
# The window and its top left corner on the screen, once it shows.
proc findWindow {} {
  set ::window [exec xdotool search --onlyvisible --name {^ztcl$}]
  regexp {upper-left X:\s+(-?\d+).*upper-left Y:\s+(-?\d+)} [exec xwininfo -id $::window] -> x y
  set ::origin [list $x $y]
}
# The window's top 600 by 160 pixels, as a byte string of RGB.
proc picture {} {
  lassign $::origin left top
  exec $::env(ZTCL_XSHOT) lists.ppm $left $top 600 160
  set file [open lists.ppm rb]
  set data [read $file]
  close $file
  regexp {^P6\s\d+\s\d+\s255\s} $data header
  return [string range $data [string length $header] end]
}
proc pixel {pixels x y} {
  binary scan $pixels @[expr {($y * 600 + $x) * 3}]cucucu r g b
  return "$r $g $b"
}
# A click on the row of every list, with Shift held for shift; a step then
# waits for the -select of each.
proc clickAll {row shift} {
  set ::awaited [expr {[selects] + [llength $::policies]}]
  set command {}
  foreach policy $::policies {
    lappend command mousemove --window $::window [expr {[listX $policy] + 100}] [rowY $row] click 1
  }
  if {$shift} { set command [list keydown shift {*}$command keyup shift] }
  exec xdotool {*}$command
}
# Whether each list's rows highlighted on screen, those whose pixel 100 pixels
# into the list is not the grey of the list's background, are those it has
# selected; what the screen showed stays in ::shown.
proc screenAgrees {} {
  set pixels [picture]
  set agrees 1
  foreach policy $::policies {
    set rows {}
    for {set row 0} {$row < 8} {incr row} {
      if {[pixel $pixels [expr {[listX $policy] + 100}] [rowY $row]] ne $::background} { lappend rows $row }
    }
    set ::shown($policy) $rows
    if {$rows ne [.widget.f.$policy.selecteditempositions]} { set agrees 0 }
  }
  return $agrees
}
proc report {case} {
  foreach policy $::policies {
    puts [format "%-8s %-48s list {%s} screen {%s} -select %d" $policy $case \
        [.widget.f.$policy.selecteditempositions] $::shown($policy) [expr {$::selects($policy) - $::start($policy)}]]
  }
}

await {[shown {^ztcl$}] && [settled {^ztcl$}]} {
  findWindow
  set ::background [pixel [picture] 100 [rowY 7]]
}
foreach case $cases {
  await 1 { array set ::start [array get ::selects] }
  foreach action $case {
    lassign $action what row
    if {$what in {click shift}} {
      await 1 [list clickAll $row [expr {$what eq "shift"}]]
      await {[selects] >= $::awaited} {}
    } else {
      await 1 [list foreach policy $policies ".widget.f.\$policy.$what $row"]
    }
  }
  # The screen catches up with the lists, or after the wait shows what it missed.
  await {[screenAgrees]} [list report $case]
  if {$case eq [lindex $cases 1]} {
    await 1 { exec $::env(ZTCL_XSHOT) hlist_anchor.png {*}$::origin 600 160 }
  }
  await 1 { foreach policy $::policies { .widget.f.$policy.selectitempositions {} } }
}
run
.main_loop
