# Dialogs that show a given text, met with a path of 10,000 characters: the
# message, warning and question boxes, the working dialog, and the file
# dialog's question whether to create a missing directory (answered No, then
# Yes, which fails and shows the error dialog, as wide as its 80 columns
# whatever the text). Each box's width is read back from the X server and
# held against the screen's. Then the file dialog is made 300 pixels wide, as
# a window manager would. Screenshots (ZTCL_XSHOT) go to the working directory.
source [file join [file dirname [info script]] input_steps.tcl]
proc width {args} {
  regexp {Width: (\d+)} [exec xwininfo {*}$args] -> w
  return $w
}
set ::screen [width -root]
# Runs script, with id the window, once a window of that title shows; it
# polls, since the program has to go on handling its events meanwhile.
proc whenShown {title script} {
  if {[catch {exec xdotool search --onlyvisible --name "^$title\$"} id]} {
    after 50 [list whenShown $title $script]
    return
  }
  after idle [list apply [list id $script] [lindex $id 0]]
}
proc whenGone {title script} {
  if {![catch {exec xdotool search --onlyvisible --name "^$title\$"}]} {
    after 50 [list whenGone $title $script]
    return
  }
  after idle $script
}
# Runs script once the windows whose names match the pattern have settled
# (see settled), polling while the program handles its events.
proc onceSettled {pattern script} {
  if {![settled $pattern]} {
    after 10 [list after idle [list onceSettled $pattern $script]]
    return
  }
  after idle $script
}
proc fits {what id} {
  set w [width -id $id]
  puts "$what: [expr {$w <= $::screen ? "within the screen" : "$w pixels wide, the screen $::screen"}]"
}
proc shot {name} {
  if {[info exists ::env(ZTCL_XSHOT)]} { exec $::env(ZTCL_XSHOT) $name }
}
# A window manager's close: a WM_DELETE_WINDOW client message.
proc wmclose {title} {
  exec $::env(ZTCL_WM_CLOSE) $title
}
# A key once the window has handled its focus: Motif drops a key that comes before.
proc press {id key} {
  exec xdotool windowfocus --sync $id
  onceSettled "^[exec xdotool getwindowname $id]\$" [list exec xdotool key $key]
}

# Below the working directory: the failed creation leaves the levels it made.
set path [pwd]/
append path [string range [string repeat abcdefghi/ 1000] 0 [expr {9999 - [string length $path]}]]
puts "path: [string length $path] characters"
set text "Directory \"$path\" does not exist, create it?"

foreach {command title} {msgbox Query msgboxwarning Warning msgboxerror Error} {
  whenShown $title "fits $command \$id; press \$id Return"
  if {$command eq "msgbox"} {
    .widget.msgbox $text Yes No
  } else {
    .widget.$command $text
  }
}

.widget.createkwworkingdialog work -title Busy -message $text
.widget.work.manage
whenShown Busy {
  fits "working dialog" $id
  .widget.work.unmanage
  set ::workShown 1
}
vwait ::workShown

# Shown on a path whose directory is missing, the file dialog asks to create
# it; No lists the default directory instead. OK asks again; Yes fails (the
# name is too long) and says so in the error dialog.
.widget.createfileselectiondialog fs
.widget.fs.setdirspec $path
proc selectFile {} { exec xdotool search --onlyvisible --name {^Select File$} }
whenShown Query {
  fits "create-directory question" $id
  shot dialog_long_texts_question.png
  press $id Escape
  whenGone Query {
    press [selectFile] Return
    whenShown Query {
      fits "create-directory question on OK" $id
      press $id Return
      whenShown Error {
        puts "error dialog shown"
        shot dialog_long_texts_error.png
        wmclose Error
        whenGone Error {
          exec xdotool windowsize --sync [selectFile] 300 500
          onceSettled {^Select File$} {
            puts "file dialog made narrow: [width -id [selectFile]] pixels wide"
            shot dialog_long_texts_narrow.png
            wmclose "Select File"
          }
        }
      }
    }
  }
}
puts "selected: \"[.widget.fs.selectfileforopen]\""
exit 0
