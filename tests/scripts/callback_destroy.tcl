# Callback scripts that destroy their own widget, the form that holds it, or
# the whole widget tree, from every kind of callback of the lists, the
# hierarchical list, the dialogs and the plain widgets, set off by commands
# and by real input (xdotool): ztcl goes on and ends normally, and nothing
# that would have followed the callback runs.
# Usage: callback_destroy.tcl self|form|root [ztcl]. With root every row runs
# in a ztcl of its own, since nothing is left once .widget is gone; those run
# side by side, each on a display of its own.
lassign $argv target ztcl only

# name, build (makes .widget.f.w with the callback script "hit"), trigger
set rows {
  list-selectitem {
    .widget.f.createkwlist w -visibleItemCount 3 -columns 12 -select hit
    additems
  } {.widget.f.w.selectitem b}
  list-selectitemposition {
    .widget.f.createkwlist w -visibleItemCount 3 -columns 12 -select hit
    additems
  } {.widget.f.w.selectitemposition 2}
  list-click {
    .widget.f.createkwlist w -visibleItemCount 3 -columns 12 -select hit
    additems
  } {click 40 43}
  list-default {
    .widget.f.createkwlist w -visibleItemCount 3 -columns 12 -default hit
    additems
  } {click 40 26 2}
  list-button {
    .widget.f.createkwlist w -visibleItemCount 3 -columns 12 -buttons {{Go hit}}
    additems
  } {click 75 102}
  list-default-button {
    .widget.f.createkwlist w -visibleItemCount 3 -columns 12 -buttons {{Go hit -double_click_default} {Again followed -double_click_default}} \
        -default followed
    additems
  } {click 40 26 2}
  hlist-click {
    .widget.f.createkwhlist w -visibleItemCount 3 -select hit
    additems
  } {click 60 20}
  hlist-selectitem {
    .widget.f.createkwhlist w -visibleItemCount 3 -select hit
    additems
  } {.widget.f.w.selectitem 1}
  hlist-selectitemposition {
    .widget.f.createkwhlist w -visibleItemCount 3 -select hit
    additems
  } {.widget.f.w.selectitemposition 2}
  hlist-button {
    .widget.f.createkwhlist w -visibleItemCount 3 -buttons {{Go hit}}
    additems
  } {click 125 114}
  hlist-default-button {
    .widget.f.createkwhlist w -visibleItemCount 3 \
        -buttons {{Go hit -double_click_default} {Again followed -double_click_default}}
    additems
  } {click 60 20 2}
  dialog-ok {
    .widget.f.createkwdialog w -buttonType okApplyCancel -dialogTitle Destroying -okCallback hit
  } {press Destroying space}
  dialog-apply {
    .widget.f.createkwdialog w -buttonType applyCancel -dialogTitle Destroying -applyCallback hit
  } {press Destroying space}
  dialog-ok-applies {
    .widget.f.createkwdialog w -buttonType okApplyCancel -dialogTitle Destroying -applyCallback hit \
        -cancelCallback followed
  } {press Destroying space}
  dialog-close {
    .widget.f.createkwdialog w -buttonType close -dialogTitle Destroying -cancelCallback hit
  } {press Destroying space}
  pushbutton-activate {
    .widget.f.createpushbutton w -managed -labelString Push -activate hit
  } {click 15 10}
  toggle-setstate {
    .widget.f.createtogglebutton w -managed -labelString Toggle -valueChanged hit
  } {.widget.f.w.setstate 1 1}
  toggle-click {
    .widget.f.createtogglebutton w -managed -labelString Toggle -valueChanged hit
  } {click 15 10}
  textfield-setstring {
    .widget.f.createtextfield w -managed -valueChanged hit
  } {.widget.f.w.setstring changed}
  textfield-return {
    .widget.f.createtextfield w -managed -activate hit
  } {click 20 10; exec xdotool key Return}
}

proc additems {} { foreach item {a b c} { .widget.f.w.additem $item } }
proc hit {} {
  incr ::hits
  switch $::target {
    self {.widget.f.w.destroy}
    form {.widget.f.destroy}
    default {.widget.destroy}
  }
}
proc followed {} { incr ::afters }
# Clicks (count times) at x y of the main window, where the form lies;
# without a delay, so that a double click stays one on a busy machine too.
proc click {x y {count 1}} {
  set window [exec xdotool search --sync --onlyvisible --name {^ztcl$}]
  exec xdotool mousemove --window $window $x $y click --repeat $count --delay 0 1
}

source [file join [file dirname [info script]] input_steps.tcl]
# Each step waits for what the one before set off: the trigger runs once the
# row is built and its windows have settled, the report once the callback
# ran and the events of the trigger's input are handled.
proc row {name build trigger} {
  then 0 [list apply {{build} {
    set ::hits 0
    set ::afters 0
    .widget.createform f -managed -width 300 -height 200
    eval $build
    .widget.f.w.manage
  }} $build]
  await {[settled .]} [list apply {{name trigger} {
    if {[catch $trigger message]} { puts "$name: $message" }
  }} $name $trigger]
  await {$::hits > 0} [list apply {{name} {
    puts "$name: callbacks $::hits, after it $::afters, went on"
    catch {.widget.f.destroy}
  }} $name]
}

if {$target eq "root" && $only eq ""} {
  source [file join [file dirname [info script]] side_by_side.tcl]
  set commands {}
  foreach {name build trigger} $rows {
    lappend commands [list $ztcl [info script] root $ztcl $name 2>@1]
  }
  foreach {name build trigger} $rows result [sideBySide $commands] {
    lassign $result code output errorcode
    puts $output
    if {$code} { puts "$name: $errorcode" }
  }
  exit 0
}
# A widget for the main loop to show before the first row.
.widget.createform start -managed -width 300 -height 200
await {[shown {^ztcl$}]} {.widget.start.destroy}
foreach {name build trigger} $rows {
  if {$only eq "" || $only eq $name} { row $name $build $trigger }
}
run
.main_loop
