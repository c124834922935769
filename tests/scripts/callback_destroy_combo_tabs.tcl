# Callback scripts of combo boxes and tab boxes that destroy their own widget,
# its form or .widget, from every kind of call that runs them: the tab box's
# "-tabSelected" from addtab, a click on a label and space on a focused label;
# the combo box's "-valueChanged" from a click on a popup item, a second arrow
# click, Return in the popup list and Down in the text field. ztcl goes on: the
# script reports what it still reaches and ends normally. A destroyed .widget
# cannot come back, so every row runs in a ztcl of its own (the first
# argument) started with the row as its further arguments; those run side by
# side, each on a display of its own. Each step of input waits for what the
# one before set off.
set ztcl [lindex $argv 0]

if {[llength $argv] == 1} {
  set rows {
    tabs addtab .widget.f.w    tabs addtab .widget.f    tabs addtab .widget
    tabs click .widget.f.w     tabs click .widget.f     tabs click .widget
    tabs space .widget.f.w     tabs space .widget.f     tabs space .widget
    combo item .widget.f.w     combo item .widget.f     combo item .widget
    combo arrow .widget.f.w    combo arrow .widget.f    combo arrow .widget
    combo return .widget.f.w   combo return .widget.f   combo return .widget
    combo down .widget.f.w     combo down .widget.f     combo down .widget
  }
  source [file join [file dirname [info script]] side_by_side.tcl]
  set commands {}
  foreach {kind call target} $rows {
    lappend commands [list $ztcl [info script] $ztcl $kind $call $target 2>@1]
  }
  foreach {kind call target} $rows result [sideBySide $commands] {
    lassign $result code output
    puts "$kind $call $target: [join [split $output \n] {; }] (status $code)"
  }
  exit 0
}

lassign $argv ztcl kind call target
source [file join [file dirname [info script]] input_steps.tcl]
set ::stepsDone {}
set ::armed 0
set ::ran 0
proc callback {} {
  if {!$::armed} return
  incr ::ran
  $::target.destroy
}
# What the script reaches once the callback has run.
proc report {} {
  puts "ran $::ran"
  catch {$::target.manage} message
  puts "target: $message"
  catch {.widget.createpushbutton after -managed} message
  puts "new button: $message"
  exit 0
}
proc startInput {} {
  set ::win [exec xdotool search --sync --onlyvisible --name {^ztcl$}]
  exec xdotool windowfocus --sync $::win
}

.widget.createform f -managed -width 300 -height 200
if {$kind eq "tabs"} {
  .widget.f.createtabbox w -tabSelected callback -left {} -top {} -right {} -bottom {}
  .widget.f.w.manage
  if {$call eq "addtab"} {
    set ::armed 1
    catch {.widget.f.w.addtab first} message
    puts "addtab: $message"
    after idle report
  } else {
    .widget.f.w.addtab a
    .widget.f.w.addtab secondtab
    set ::armed 1
    # The first label ends near x 28, the second follows it.
    if {$call eq "click"} {
      await {[settled .]} { startInput; exec xdotool mousemove --window $::win 60 10 click --delay 0 1 }
    } else {
      await {[settled .]} { startInput; exec xdotool mousemove --window $::win 12 10 click --delay 0 1 }
      then 0 { exec xdotool key Tab }
      then 0 { exec xdotool key space }
    }
  }
} else {
  .widget.f.createkwcombobox w -left {} -top {} -maxLength 10 -valueChanged callback
  foreach item {one two three} { .widget.f.w.additem $item }
  .widget.f.w.manage
  set ::armed 1
  # The arrow sits near x 133; the popup opens under the text field at y 25,
  # its second item near y 62.
  if {$call eq "down"} {
    await {[settled .]} { startInput; exec xdotool mousemove --window $::win 40 12 click --delay 0 1 }
    then 0 { exec xdotool key Down }
  } else {
    await {[settled .]} {
      startInput
      exec xdotool mousemove --window $::win 133 12 click --delay 0 1
      set ::arrowClicked [serverTime]
    }
    set isOpen {[lindex [popupGeometry] 0] eq "open"}
    switch $call {
      item { await $isOpen { exec xdotool mousemove 30 62 click --delay 0 1 } }
      arrow {
        await $isOpen { exec xdotool key Down }
        # The arrow discards a click within the double-click time of the one before.
        await {[pastDoubleClick $::arrowClicked]} { exec xdotool mousemove --window $::win 133 12 click --delay 0 1 }
      }
      return { await $isOpen { exec xdotool key Down Return } }
    }
  }
}
if {$call ne "addtab"} {
  await {$::ran > 0} report
  run
}
catch .main_loop message
puts "main loop: $message"
vwait forever
