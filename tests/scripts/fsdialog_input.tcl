# The file commands answered the way a user does: keys through the input
# driver (xdotool) and the window manager's close (a WM_DELETE_WINDOW client
# message, sent by the helper named in ZTCL_WM_CLOSE). Each dialog is found by
# its title; Return in the selection line is OK. Each step waits until the
# windows have settled after the one before.
source [file join [file dirname [info script]] input_steps.tcl]
proc typein {title text} {
  focusOn $title
  exec xdotool type $text
}
proc settle {} { waitUntil {[settled .]} }
proc wmclose {title} {
  exec $::env(ZTCL_WM_CLOSE) $title
}
proc visible {title} {
  expr {![catch {exec xdotool search --onlyvisible --name "^$title\$"}]}
}
proc call {script} {
  set code [catch {uplevel 1 $script} result]
  puts "$code: [string map [list [pwd] <dir>] $result]"
}
file mkdir data
foreach name {a.txt b.txt} { close [open data/$name w] }
set dir [pwd]/data

puts "-- open"
after 100 {press "Open File" Return}
call {.widget.selectfileforopen -dirspec $dir/a.txt}
after 100 {wmclose "Open File"}
call {.widget.selectfileforopen -dir $dir}
call {.widget.selectfileforopen -bogus x}
puts "a window after a wrong option: [visible "Open File"]"
after 100 {press "Pick One" Return}
call {.widget.selectfileforopen -title "Pick One" -dirspec $dir/b.txt}

puts "-- open several"
after 100 {press "Open Files" Return}
call {.widget.selectfilesforopen -dirspec $dir/b.txt}

puts "-- save"
after 100 {press "Save File" Return}
call {.widget.selectfileforsave -dirspec $dir/new.txt}
# An existing file: No keeps the dialog up, Yes takes the file.
after 100 {go {
  press "Save File" Return
  press Query Escape
  settle
  puts "dialog still up after No: [visible "Save File"]"
  press "Save File" Return
  press Query Return
}}
call {.widget.selectfileforsave -dirspec $dir/a.txt}
# A path below a file: an error box, and the dialog stays up.
after 100 {go {
  typein "Save File" a.txt/x.mot
  press "Save File" Return
  settle
  puts "error box: [visible Error], dialog still up: [visible "Save File"]"
  wmclose Error
  settle
  puts "error box closed: [expr {![visible Error]}], dialog still up: [visible "Save File"]"
  wmclose "Save File"
}}
call {.widget.selectfileforsave -dir $dir}
puts "a.txt still a file: [file isfile $dir/a.txt]"

puts "-- a listed name ending in a blank, chosen with the mouse"
file mkdir blank
close [open "blank/c.txt " w]
set blank [pwd]/blank
# Clicks on the file list's first item.
proc clickfile {title count} {
  waitUntil "\[shown [list ^$title\$]\]"
  settle
  set window [exec xdotool search --onlyvisible --name "^$title\$"]
  # Without a delay, so that the clicks of a double click stay within the
  # double-click time on a busy machine too.
  exec xdotool mousemove --window $window 262 136 click --repeat $count --delay 0 1
}
proc bracketed {script} {
  set code [catch {uplevel 1 $script} result]
  puts "$code: <[string map [list [pwd] <dir>] $result]>"
}
# A double click is OK.
after 100 {clickfile "Open File" 2}
bracketed {.widget.selectfileforopen -dir $blank}
# A click, then Return in the list.
after 100 {go {clickfile "Open Files" 1; settle; exec xdotool key Return}}
bracketed {.widget.selectfilesforopen -dir $blank}
exit 0
