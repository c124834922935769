# A file dialog destroyed by a script while it waits: a Tcl timer destroys
# the dialog, an ancestor or .widget during each wait the dialog runs (its
# own modal wait, the question or error box it shows from its OK and filter
# steps, the new-directory dialog's error box, the hidden-file menu, a
# dialog shown without a wait). Each row runs in a ztcl of its own, started
# with the row as its arguments, in a directory and on a display of its own,
# side by side with others; the row passes when that ztcl goes on after the
# destroy, leaves no dialog on screen and ends normally.
#
# Run with the path of ztcl as the one argument; a row is run with four.

if {[llength $argv] == 1} {
  set ztcl [lindex $argv 0]
  # kind, then the victims: the KwFileSelectionDialog "fs" under the form
  # .widget.f, or a one-shot file command on .widget.f.
  set rows {
    open {dialog ancestor root}
    several {dialog ancestor root}
    shown {dialog ancestor root}
    overwrite {dialog ancestor root}
    unreadable {dialog ancestor root}
    createdir {dialog ancestor root}
    filter {dialog ancestor root}
    newdir {dialog ancestor root}
    hiddenmenu {dialog ancestor root}
    open1 {ancestor root}
    several1 {ancestor root}
    overwrite1 {ancestor root}
    unreadable1 {ancestor root}
    unreadables1 {ancestor root}
    createdir1 {ancestor root}
  }
  source [file join [file dirname [info script]] side_by_side.tcl]
  source [file join [file dirname [info script]] time_scale.tcl]
  set commands {}
  set n 0
  foreach {kind victims} $rows {
    foreach victim $victims {
      # A row whose wait never ends is stopped after 120 s at scale 1
      # (--foreground keeps it in this test's process group): status 124.
      set dir [pwd]/row[incr n]
      file mkdir $dir
      lappend commands [list timeout --foreground [expr {[scaled 120000] / 1000.0}] \
                            $ztcl [info script] row $kind $victim $dir 2> $dir/err.txt]
    }
  }
  set results [sideBySide $commands]
  set n 0
  foreach {kind victims} $rows {
    foreach victim $victims {
      lassign [lindex $results $n] code out errorcode
      set dir [pwd]/row[incr n]
      set status 0
      if {$code} {
        lassign $errorcode class pid status
        if {$class ne "CHILDSTATUS"} { set status $errorcode }
      }
      set fd [open $dir/err.txt]
      set err [string trim [read $fd]]
      close $fd
      set line "$kind $victim: status $status; [join [split [string trim $out] \n] {; }]"
      if {$err ne ""} { append line "; stderr: [join [split $err \n] {, }]" }
      puts [string map [list $dir <dir>] $line]
    }
  }
  exit 0
}

# One row; a row stopped by the time limit still shows how far it came.
fconfigure stdout -buffering line
source [file join [file dirname [info script]] input_steps.tcl]
lassign $argv - kind victim rowDir
cd $rowDir
file mkdir data
foreach name {a.txt b.txt} { close [open data/$name w] }
set dir [pwd]/data
.widget.createform f -managed -width 100 -height 100
.widget.f.createfileselectiondialog fs
.widget.f.fs.setdirectory $dir
set target [dict get {dialog .widget.f.fs ancestor .widget.f root .widget} $victim]

proc windows {title} {
  if {[catch {exec xdotool search --onlyvisible --name "^$title\$"} found]} { return {} }
  return $found
}
# Runs the script once a window of that title shows and has settled.
proc once {title script} {
  set pattern [list ^$title\$]
  upon "\[shown $pattern\] && \[settled $pattern\]" $script
}
# Whether a menu is posted at x, y of the screen: an unnamed top-level window there.
proc posted {x y} {
  foreach line [split [exec xwininfo -root -children] \n] {
    if {[regexp {^\s+(0x[0-9a-f]+) \(has no name\): \(\)\s+\d+x\d+\+(-?\d+)\+(-?\d+)\s} $line -> id left top]
        && $left == $x && $top == $y && [string match *IsViewable* [exec xwininfo -id $id]]} {
      return 1
    }
  }
  return 0
}
# A click at x, y of the window of that title.
proc click {title x y button} {
  exec xdotool mousemove --window [lindex [windows $title] 0] $x $y click --delay 0 $button
}
proc destroyTarget {} {
  puts "destroy [catch {$::target.destroy} message]$message"
  set ::destroyed 1
}
proc call {command} {
  set code [catch {uplevel #0 $command} result]
  puts "[lindex $command 0] $code [list [string map [list $::dir <data>] $result]]"
}

switch $kind {
  open {
    once "Select File" destroyTarget
    call {.widget.f.fs.selectfileforopen}
  }
  several {
    once "Select File" destroyTarget
    call {.widget.f.fs.selectfilesforopen}
  }
  shown {
    once "Select File" destroyTarget
    call {.widget.f.fs.manage}
  }
  overwrite {
    .widget.f.fs.setdirspec $dir/a.txt
    once "Select File" {press "Select File" Return; once Query destroyTarget}
    call {.widget.f.fs.selectfileforsave}
  }
  unreadable {
    .widget.f.fs.setdirspec $dir/none.txt
    once "Select File" {press "Select File" Return; once Error destroyTarget}
    call {.widget.f.fs.selectfileforopen}
  }
  createdir {
    # The selection line has the focus and ends in the directory.
    once "Select File" {
      focusOn "Select File"
      exec xdotool type new/x.txt
      exec xdotool key Return
      once Query destroyTarget
    }
    call {.widget.f.fs.selectfileforsave}
  }
  filter {
    # The filter line shows the directory and "*": a directory that does not exist instead.
    once "Select File" {
      click "Select File" 300 83 1
      exec xdotool key End BackSpace
      exec xdotool type new/
      exec xdotool key Return
      once Query destroyTarget
    }
    call {.widget.f.fs.selectfileforopen}
  }
  newdir {
    # "New", then OK with no name: an error box over the new-directory dialog.
    once "Select File" {
      click "Select File" 203 111 1
      once "New Directory" {press "New Directory" Return; once Error destroyTarget}
    }
    call {.widget.f.fs.selectfileforopen}
  }
  hiddenmenu {
    # Button 3 held on the first file posts the hidden-file menu.
    once "Select File" {
      exec xdotool mousemove --window [lindex [windows "Select File"] 0] 262 136 mousedown 3
      upon {[posted 262 136]} {destroyTarget; exec xdotool mouseup 3}
    }
    call {.widget.f.fs.selectfileforopen}
  }
  open1 {
    once "Open File" destroyTarget
    call {.widget.f.selectfileforopen -dir $::dir}
  }
  several1 {
    once "Open Files" destroyTarget
    call {.widget.f.selectfilesforopen -dir $::dir}
  }
  overwrite1 {
    once "Save File" {press "Save File" Return; once Query destroyTarget}
    call {.widget.f.selectfileforsave -dirspec $::dir/a.txt}
  }
  unreadable1 {
    once "Open File" {press "Open File" Return; once Error destroyTarget}
    call {.widget.f.selectfileforopen -dirspec $::dir/none.txt}
  }
  unreadables1 {
    once "Open Files" {press "Open Files" Return; once Error destroyTarget}
    call {.widget.f.selectfilesforopen -dirspec $::dir/none.txt}
  }
  createdir1 {
    once "Save File" {focusOn "Save File"; exec xdotool type new/x.txt; exec xdotool key Return; once Query destroyTarget}
    call {.widget.f.selectfileforsave -dir $::dir}
  }
}
if {![info exists destroyed]} { vwait destroyed }
after idle {set idle 1}
vwait idle
call {.widget.f.fs.directory}
set left {}
foreach id [windows .+] { lappend left [exec xdotool getwindowname $id] }
puts "windows {[lsort $left]}"
puts "new directory [file exists $dir/new]"
