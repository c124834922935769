# The X input focus that a run leaves behind when it ends with a menu open
# (xdotool, no window manager): a pane posted by F10, Down (with the pointer
# over the bar, the focus following the pointer as before anything set it),
# or a bar armed by F10 alone, then the run ends by `exit 0` from a timer, at
# the script's end, or by a script error. Motif took the focus for the menu;
# afterwards the focus follows the pointer again, and a second ztcl on the
# display answers F10, Down with its pane.
#
# Usage: end_focus.tcl <ztcl>, or <valgrind> <ztcl> <suppressions> to run
# each first ztcl under valgrind (the ztcl built without sanitizers), which
# counts its invalid reads and writes. The rows run in turn on the test's
# display, each from the focus a server starts with (xfocus reset). A first
# run is "first <row>", the second run "second".

# name, and the script of the first run: `mainWindow` or `dialog` shows a bar
# with the cascade File and its pane, and runs what follows once it shows
# (from a timer in the main loop, or at the script's own level).
set rows {
  posted-exit-timer {
    mainWindow {
      postPane
      after 0 {exit 0}
    }
  }
  armed-exit-timer {
    mainWindow {
      armBar
      after 0 {exit 0}
    }
  }
  posted-script-end {
    dialog
    postPane
  }
  posted-script-error {
    dialog
    postPane
    error "stopped with the pane posted"
  }
}

source [file join [file dirname [info script]] input_steps.tcl]

if {[lindex $argv 0] eq "first" || [lindex $argv 0] eq "second"} {
  fconfigure stdout -buffering line
  set title ztcl
  proc window {} { return [lindex [exec xdotool search --onlyvisible --name ^$::title\$] 0] }
  proc key {key} {
    exec xdotool key $key
    waitUntil {[settled .]}
  }
  proc focus {} { return [lindex [exec $::env(ZTCL_XFOCUS)] 0] }
  # The bar "bar" at the top of the form: the cascade File and its pane.
  proc menuBar {form} {
    $form.createmenubar bar -managed -left {} -top {} -right {}
    $form.bar.createpulldownmenu p
    $form.bar.p.createpushbutton open -managed -labelString Open
    $form.bar.createcascadebutton file -managed -subMenuId $form.bar.p -labelString File
    $form.createtextfield t -managed -left {} -top $form.bar -right {} -columns 20
  }
  # The pointer over the bar's window, once it shows and has settled.
  proc pointAtBar {} {
    waitUntil "\[shown [list ^$::title\$]\]"
    exec xdotool mousemove --window [window] 30 5
    waitUntil {[settled .]}
  }
  # F10, Down: tells how many panes are posted once one is (or once the wait
  # gave up).
  proc postPane {} {
    pointAtBar
    key F10
    key Down
    waitUntil {[postedMenus] > 0}
    puts "F10, Down: [postedMenus] posted"
  }
  # F10 alone: tells whether the bar took the focus.
  proc armBar {} {
    pointAtBar
    key F10
    waitUntil {[focus] eq "window"}
    puts "F10: focus [expr {[focus] eq "window" ? "taken" : [focus]}]"
  }
  proc mainWindow {script} {
    .widget.createform top -width 300 -height 100
    menuBar .widget.top
    .widget.top.manage
    after idle [list go $script]
    .main_loop
  }
  # A dialog "Dialog" that shows; the main window never does.
  proc dialog {} {
    set ::title Dialog
    .widget.createdialog d -dialogTitle Dialog -autoUnmanage 0
    menuBar .widget.d
    .widget.d.manage
  }
  if {[lindex $argv 0] eq "second"} {
    mainWindow {
      postPane
      exit 0
    }
  }
  eval [dict get $rows [lindex $argv 1]]
  exit 0
}

if {[llength $argv] == 3} {
  source [file join [file dirname [info script]] valgrind_runs.tcl]
  lassign $argv valgrind ztcl suppressions
} else {
  set ztcl [lindex $argv 0]
}

# Runs the command; answers its status and its output without valgrind's
# lines (those of an error only from the line "Error:"), and, under valgrind,
# what valgrind counted.
proc runZtcl {command} {
  set status 0
  if {[catch {exec {*}$command 2>@1} output options]} {
    set code [dict get $options -errorcode]
    set status [expr {[lindex $code 0] eq "CHILDSTATUS" ? [lindex $code 2] : $code}]
  }
  set lines {}
  foreach line [split $output \n] {
    if {[regexp {^(Error:.*|F10.*)$} $line]} { lappend lines $line }
  }
  set result "status $status: [join $lines {; }]"
  if {[info exists ::valgrind] && [string match *valgrind* [lindex $command 0]]} {
    set reads [regexp -all -line {^==\d+== Invalid read } $output]
    set writes [regexp -all -line {^==\d+== Invalid write } $output]
    set errors ?
    regexp -line {^==\d+== ERROR SUMMARY: (\d+) errors} $output -> errors
    append result "; invalid reads $reads, invalid writes $writes, errors in all $errors"
  }
  return $result
}

set script [info script]
foreach {name -} $rows {
  exec $env(ZTCL_XFOCUS) reset
  set first [list $ztcl $script first $name]
  if {[info exists valgrind]} { set first [lrange [underValgrind $valgrind $suppressions {*}$first] 0 end-1] }
  puts "$name: first: [runZtcl $first]"
  puts "$name: focus after: [exec $env(ZTCL_XFOCUS)]"
  puts "$name: second: [runZtcl [list $ztcl $script second]]"
}
