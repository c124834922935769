# Composite widgets destroyed while one of their children holds the keyboard
# focus, run under valgrind: nothing reads or writes freed memory. Motif is
# not built with AddressSanitizer, so only valgrind sees what it touches.
#
# A user puts the focus in place with real input (xdotool); then the widget,
# an ancestor of it or .widget goes, from the widget's own callback, a Tcl
# timer or another widget's callback (the OK button of a dialog "Other"). The
# text field "keep" below the form stays, so that Motif moves the focus to a
# surviving widget while the destroy runs, as in a real panel.
#
# Usage: destroy_focused.tcl <valgrind> <ztcl> <suppressions> [<groups>]:
# runs the groups of rows (or those named, joined by commas), each in a ztcl of its own under
# valgrind (side by side, on displays of their own), and tells per group what
# its rows did and what valgrind found, each line after "<group>: " (its log
# stays in the working directory). A group is run with the arguments "group
# <name>", where a row's name is a group of that row alone. The ztcl must be
# built without sanitizers.

# name, build (the form .widget.top.f is there), focus input, way, target.
# The ways: "timer" destroys the target from a Tcl timer; "input {...}" arms
# the row and sends the input, whose callback script "hit" destroys it;
# "other" has the OK button of a dialog "Other" run "hit". A build that calls
# `modal` gets the focus input and the destroy inside that command's wait.
set rows {
  combo-item {
    .widget.top.f.createkwcombobox w -left {} -top {} -valueChanged hit
    additems
  } {click ztcl 40 12; click ztcl 133 12; waitUntil {[lindex [popupGeometry] 0] eq "open"}}
  {input {exec xdotool mousemove 30 62 click --delay 0 1}} .widget.top.f.w

  combo-down {
    .widget.top.f.createkwcombobox w -left {} -top {} -valueChanged hit -editable 1
    additems
  } {click ztcl 40 12} {input {key ztcl Down}} .widget.top.f

  combo-timer {
    .widget.top.f.createkwcombobox w -left {} -top {} -valueChanged hit
    additems
  } {click ztcl 40 12} timer .widget.top.f.w

  combo-open-timer {
    .widget.top.f.createkwcombobox w -left {} -top {} -valueChanged hit
    additems
  } {click ztcl 40 12; click ztcl 133 12; waitUntil {[lindex [popupGeometry] 0] eq "open"}}
  timer .widget.top.f.w

  combo-other {
    .widget.top.f.createkwcombobox w -left {} -top {} -valueChanged hit
    additems
  } {click ztcl 40 12} other .widget.top.f.w

  combo-tab-page {
    .widget.top.f.createtabbox w -left {} -top {} -right {} -bottom {}
    .widget.top.f.w.addtab a
    .widget.top.f.w.addtab b
    .widget.top.f.w.a.createkwcombobox c -left {} -top {}
    .widget.top.f.w.a.c.additem one
    .widget.top.f.w.a.c.manage
  } {click ztcl 40 40} timer .widget.top.f.w.a

  combo-dialog {
    .widget.top.f.createkwdialog w -buttonType okCancel -dialogTitle Dialog
    .widget.top.f.w.createkwcombobox c -left {} -top {}
    .widget.top.f.w.c.additem one
    .widget.top.f.w.c.manage
  } {click Dialog 40 12} timer .widget.top.f.w.c

  list-click {
    .widget.top.f.createkwlist w -visibleItemCount 3 -columns 12 -select hit
    additems
  } {click ztcl 40 26} {input {click ztcl 40 43}} .widget.top.f.w

  list-button {
    .widget.top.f.createkwlist w -visibleItemCount 3 -columns 12 -buttons {{Go hit}}
    additems
  } {click ztcl 40 26} {input {click ztcl 75 102}} .widget.top.f

  hlist-click {
    .widget.top.f.createkwhlist w -visibleItemCount 3 -select hit
    additems
  } {click ztcl 60 20} {input {click ztcl 60 37}} .widget.top.f.w

  tab-label {
    .widget.top.f.createtabbox w -tabSelected hit -left {} -top {} -right {} -bottom {}
    .widget.top.f.w.addtab a
    .widget.top.f.w.addtab secondtab
  } {click ztcl 12 10; key ztcl Tab} {input {key ztcl space}} .widget.top.f.w

  tab-page-text {
    .widget.top.f.createtabbox w -left {} -top {} -right {} -bottom {}
    .widget.top.f.w.addtab a
    .widget.top.f.w.a.createtextfield t -managed
  } {click ztcl 40 40} other .widget.top.f.w

  textfield {
    .widget.top.f.createtextfield w -activate hit
  } {click ztcl 20 10} {input {key ztcl Return}} .widget.top.f.w

  scrolledtext {
    .widget.top.f.createscrolledtext w -valueChanged hit
  } {click ztcl 20 10} {input {key ztcl x}} .widget.top.f

  dialog-ok {
    .widget.top.f.createkwdialog w -buttonType okCancel -dialogTitle Dialog -okCallback hit
    .widget.top.f.w.createtextfield t -managed
  } {click Dialog 100 30; key Dialog Tab} {input {key Dialog space}} .widget.top.f.w

  dialog-text {
    .widget.top.f.createkwdialog w -buttonType okCancel -dialogTitle Dialog
    .widget.top.f.w.createtextfield t -managed
  } {click Dialog 100 30} other .widget.top.f

  working {
    .widget.top.f.createkwworkingdialog w -title Busy -message "Reading the take"
  } {key Busy Tab} timer .widget.top.f.w

  msgbox {
    modal .widget.top.f.msgbox "Save the take?" Save Discard
  } {key Query Tab} timer .widget.top.f

  fsdialog-combo {
    .widget.top.f.createfileselectiondialog w
    .widget.top.f.w.setdirectory [pwd]/data
    modal .widget.top.f.w.selectfileforopen
  } {click {Select File} 300 34} timer .widget.top.f.w

  fsopen-files {
    modal .widget.top.f.selectfileforopen -dir [pwd]/data
  } {click {Open File} 280 137} timer .widget.top.f

  root-fsdialog {
    .widget.top.f.createkwcombobox c -left {} -top {}
    .widget.top.f.c.additem one
    .widget.top.f.c.manage
    click ztcl 40 12
    .widget.top.f.createfileselectiondialog w
    .widget.top.f.w.setdirectory [pwd]/data
    modal .widget.top.f.w.selectfileforopen
  } {click {Select File} 300 34} timer .widget

  root-combo-down {
    .widget.top.f.createkwcombobox w -left {} -top {} -valueChanged hit -editable 1
    additems
  } {click ztcl 40 12} {input {key ztcl Down}} .widget

  root-combo-other {
    .widget.top.f.createkwcombobox w -left {} -top {} -valueChanged hit
    additems
  } {click ztcl 40 12} other .widget
}
# The groups of rows that share a ztcl. A row that destroys .widget runs
# alone, as does any row given as a group.
set groups {
  combo {combo-item combo-down combo-timer combo-open-timer combo-other combo-tab-page combo-dialog}
  others {list-click list-button hlist-click tab-label tab-page-text textfield scrolledtext}
  dialogs {dialog-ok dialog-text working msgbox fsdialog-combo fsopen-files}
}
set alone {root-fsdialog root-combo-down root-combo-other}

if {[lindex $argv 0] ne "group"} {
  source [file join [file dirname [info script]] valgrind_runs.tcl]
  file mkdir data
  foreach name {a.txt b.txt} { close [open data/$name w] }
  valgrindEach $argv [info script] group [concat [dict keys $groups] $alone] 1 $groups
  exit 0
}

# One group of rows, each in turn, as a coroutine inside the main loop.
fconfigure stdout -buffering line
lassign $argv - group
source [file join [file dirname [info script]] input_steps.tcl]

proc additems {} { foreach item {one two three} { .widget.top.f.w.additem $item } }
proc hit {} {
  if {!$::armed} return
  set ::armed 0
  destroyTarget
}
proc destroyTarget {} {
  incr ::hits
  $::target.destroy
}
# The window of that title, once it shows and has settled.
proc ready {title} {
  set pattern [list ^$title\$]
  waitUntil "\[shown $pattern\] && \[settled $pattern\]"
  return [lindex [exec xdotool search --onlyvisible --name ^$title\$] 0]
}
# A click and keys to the window of that title; each returns once what the
# input set off has settled.
proc click {title x y} {
  set window [ready $title]
  # Without a window manager every window sits at the top left: the one clicked comes on top.
  exec xdotool windowraise $window
  exec xdotool windowfocus --sync $window
  exec xdotool mousemove --window $window $x $y click --delay 0 1
  waitUntil {[settled .]}
}
proc key {title args} {
  focusOn $title
  exec xdotool key {*}$args
  waitUntil {[settled .]}
}
# The focus input, then the destroy the way the row asks.
proc destroyFocused {focus way} {
  uplevel #0 $focus
  lassign $way kind input
  switch $kind {
    timer { after 0 destroyTarget }
    input {
      set ::armed 1
      uplevel #0 $input
    }
    other {
      .widget.createkwdialog other -buttonType okCancel -dialogTitle Other -okCallback hit
      .widget.other.manage
      set ::armed 1
      key Other space
    }
  }
}
# A command that waits for its dialog: the focus input and the destroy run
# inside that wait.
proc modal {args} {
  go [list destroyFocused $::focus $::way]
  uplevel #0 $args
}
proc row {name build focus way target} {
  set ::hits 0
  set ::armed 0
  set ::focus $focus
  set ::way $way
  set ::target $target
  .widget.top.createform f -managed -left {} -top {} -right {} -bottom .widget.top.keep
  uplevel #0 $build
  if {![string match *modal* $build]} {
    catch {.widget.top.f.w.manage}
    destroyFocused $focus $way
  }
  waitUntil {$::hits > 0}
  waitUntil {[settled .]}
  set result [expr {$::hits ? "destroyed $target, went on" : "nothing destroyed"}]
  catch {.widget.other.destroy}
  catch {.widget.top.f.destroy}
  puts "$name: [lindex $way 0] $result"
}

.widget.createform top -managed -width 300 -height 240
.widget.top.createtextfield keep -managed -left {} -bottom {} -columns 10
after idle [list go {
  set names [expr {[dict exists $::groups $::group] ? [dict get $::groups $::group] : [list $::group]}]
  foreach name $names {
    set i [lsearch -exact $::rows $name]
    row {*}[lrange $::rows $i [expr {$i + 4}]]
  }
  exit 0
}]
.main_loop
