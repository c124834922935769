# A tab goes with its page. Each row shows a form with a tab box of the tabs
# a b c d, chooses a tab with a real click and destroys a page: by its path
# while current and while not, the current last one, every page, from the
# "-tabSelected" script of the tab just chosen, from a button on the page, from
# one on another page that goes on handling events (a click on the tab then
# chooses nothing), and the form from a button on a page. Then, under real input through xdotool:
# "-tabSelected" calls and the current tab; which tabs clicks along the row
# reach, and which Right and Left from the current label reach; the tab added
# again under the destroyed name, a click on it and a click on a button made
# on its new page. The form sits at the top left of the screen; the labels of
# a b c d span about 0-107 on the row, pages start near y 25. Screenshots
# (ZTCL_XSHOT) go to the working directory.
source [file join [file dirname [info script]] input_steps.tcl]

set rows {
  {path-current     b {b}       path}
  {path-last        d {d}       path}
  {path-not-current a {c}       path}
  {path-every-page  c {a b c d} path}
  {tabSelected      b {b}       tabSelected}
  {button           b {b}       button}
  {button-events    b {d}       buttonEvents}
  {button-form      b {form}    button}
}

proc box {} { return .widget.f$::row.tb }
proc shot {name} { exec $::env(ZTCL_XSHOT) tabbox_page_destroy_$name.png 0 0 300 60 }
proc click {x y} { exec xdotool mousemove $x $y mousedown 1 mouseup 1 }
proc current {} {
  if {[catch {[box].currenttab} current]} { return "($current)" }
  return [expr {$current eq "" ? "none" : [lindex [split $current .] end]}]
}
# "-tabSelected": records the tab; in the row that asks for it, destroys the
# page of the tab just chosen and tells what the box says then.
proc selected {} {
  set tab [current]
  lappend ::notified $tab
  lappend ::reached $tab
  if {$::how eq "tabSelected" && $::armed && $tab eq $::chosen} {
    set ::armed 0
    [box].$tab.destroy
    lappend ::notified "inside: [current]"
  }
}
proc destroyPages {} {
  foreach page $::pages {
    if {$page eq "form"} {
      .widget.f$::row.destroy
    } else {
      [box].$page.destroy
    }
  }
  if {$::how eq "buttonEvents"} {
    # The page is on its way out while this callback goes on handling events:
    # a click on its tab's label chooses nothing.
    click 94 10
    .widget.processevents
    lappend ::notified "inside: [current]"
  }
  set ::destroyed 1
}
proc report {what} {
  puts "  $what: reached [lsort -unique $::reached], current [current]"
  set ::reached {}
}

proc startRow {} {
  lassign [lindex $::rows $::row] ::name ::chosen ::pages ::how
  puts "$::name: destroys [join $::pages {, }] after choosing $::chosen, by $::how"
  .widget.createform f$::row -managed -width 300 -height 150
  .widget.f$::row.createtabbox tb -left {} -top {} -right {} -bottom {} -tabSelected selected
  foreach tab {a b c d} {
    [box].addtab $tab
    [box].$tab.createpushbutton gone -managed -labelString "destroy" -activate destroyPages
  }
  [box].manage
  set ::armed 1
  set ::destroyed 0
  set ::notified {}
  set ::reached {}
}

proc queueRow {} {
  # The main loop needs a window: the first row starts before it.
  if {[llength $::steps]} { then 0 startRow }
  # The labels' middles: a 13, b 40, c 67, d 94.
  whenSettled {
    set ::win [exec xdotool search --sync --onlyvisible --name {^ztcl$}]
    exec xdotool windowfocus --sync $::win
    click [dict get {a 13 b 40 c 67 d 94} $::chosen] 10
  }
  whenSettled {
    switch $::how {
      path { destroyPages }
      button - buttonEvents { click 20 37 }
      default { set ::destroyed 1 }
    }
  }
  # The page's button ends its callback, events handled inside it and all.
  await {$::destroyed && [settled .]} {
    shot $::name
    puts "  -tabSelected: [join $::notified {, }]; current [current]"
    set ::reached [lsearch -inline -all -regexp [list [current]] {^[a-d]$}]
  }
  # Clicks along the row and past its end, then keys from the last label clicked.
  then 0 {
    set clicks {}
    for {set x 5} {$x < 150} {incr x 9} { lappend clicks mousemove $x 10 mousedown 1 mouseup 1 }
    exec xdotool {*}$clicks
  }
  whenSettled { report clicks }
  then 0 { exec xdotool key Left Left Left Right Right Right }
  whenSettled { report keys }
  then 0 {
    set ::again [lindex [lsearch -inline -not -all $::pages form] 0]
    set ::left [expr {4 - [llength $::pages]}]
    if {$::again eq ""} {
      puts "  addtab: no box"
    } elseif {[catch {
      puts "  addtab $::again: [[box].addtab $::again]"
      puts "  button: [[box].$::again.createpushbutton press -managed -labelString press -activate {set ::pressed 1}]"
    } message]} {
      puts "  addtab: $message"
    }
    set ::pressed 0
  }
  # The tab added again ends the row: the labels are about 27 pixels apart.
  whenSettled { click [expr {13 + 27 * $::left}] 10 }
  whenSettled { click 20 37 }
  whenSettled {
    shot $::name-again
    puts "  new page: current [current], pressed $::pressed"
    catch {.widget.f$::row.destroy}
    incr ::row
  }
}

foreach r $rows { queueRow }
set ::row 0
startRow
run
.main_loop
