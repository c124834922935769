# The KwDialog and KwWorkingDialog classes: the widget tree a dialog builds,
# its option errors, its buttons pressed with keys (xdotool) and closed by the
# window manager (the helper named in ZTCL_WM_CLOSE), the working dialog, and
# every method after the widget root is destroyed. Ends without exit, so the
# whole teardown runs.
proc call {script} {
  set code [catch {uplevel 1 $script} result]
  puts "$code: $result"
}
source [file join [file dirname [info script]] input_steps.tcl]
proc wmclose {title} {
  exec $::env(ZTCL_WM_CLOSE) $title
}
proc visible {title} {
  expr {![catch {exec xdotool search --onlyvisible --name "^$title\$"}]}
}
# Waits until the windows of that title have settled.
proc settle {title} { waitUntil "\[settled [list ^$title\$]\]" }
# Shows the dialog, sends the key to its focused button (or the close
# request) and reports what happened once the dialog has settled.
proc act {dialog title action} {
  $dialog.manage
  waitUntil "\[visible [list $title]\]"
  settle $title
  if {$action eq "close"} {wmclose $title} else {press $title $action}
  settle $title
  puts "$title after $action: visible [visible $title]"
}

puts "-- the widget tree"
.widget.createform f1
call {.widget.f1.createkwdialog dlg -buttonType okApplyCancel}
foreach name {innerForm btnForm OKBtn ApplyBtn CancelBtn childArea} {
  puts "$name [.widget.f1.haschild $name]"
}
call {.widget.f1.dlg.createpushbutton pushed}
puts "pushed in childArea: [.widget.f1.dlg.haschild pushed]"
call {.widget.f1.dlg.destroy}
call {.widget.f1.dlg.manage}
foreach name {innerForm btnForm OKBtn ApplyBtn CancelBtn childArea pushed} {
  puts "$name [.widget.f1.haschild $name]"
}
.widget.createform f2
call {.widget.f2.createkwdialog bare -buttonType noButtons}
foreach name {innerForm btnForm childArea} {
  puts "$name [.widget.f2.haschild $name]"
}
.widget.createform f3
call {.widget.f3.createkwdialog plain}
foreach name {btnForm OKBtn CancelBtn} {
  puts "$name [.widget.f3.haschild $name]"
}

puts "-- option errors create nothing"
call {.widget.createkwdialog bad -buttonType OK}
call {.widget.createkwdialog bad -buttonType}
call {.widget.createkwdialog bad -okCallback}
call {.widget.createkwdialog bad -nosuchoption 1}
call {.widget.createkwworkingdialog bad -title}
call {.widget.createkwworkingdialog bad -message}
call {.widget.bad.manage}

puts "-- buttons and close requests"
.widget.createkwdialog noScripts -buttonType okCancel -dialogTitle NoScripts
act .widget.noScripts NoScripts space
set ::ran {}
.widget.createkwdialog okScript -buttonType okCancel -dialogTitle OkScript -okCallback {lappend ::ran ok}
act .widget.okScript OkScript space
puts "ran: $::ran"
.widget.okScript.unmanage
set ::ran {}
.widget.createkwdialog cancelScript -buttonType okCancel -dialogTitle CancelScript \
    -cancelCallback {lappend ::ran cancel}
act .widget.cancelScript CancelScript close
puts "ran: $::ran"
set ::ran {}
act .widget.cancelScript CancelScript space
puts "ran: $::ran"
.widget.cancelScript.unmanage
set ::ran {}
.widget.createkwdialog applied -buttonType okApplyCancel -dialogTitle Applied \
    -applyCallback {lappend ::ran apply} -cancelCallback {lappend ::ran cancel}
act .widget.applied Applied space
puts "ran: $::ran"
.widget.applied.unmanage
.widget.createkwdialog closing -buttonType close -dialogTitle Closing
act .widget.closing Closing space
.widget.createkwdialog unmanaging -buttonType okCancel -dialogTitle Unmanaging \
    -okCallback {.widget.unmanaging.unmanage}
act .widget.unmanaging Unmanaging space

puts "-- the working dialog"
call {.widget.createkwworkingdialog work -title Busy -message "Reading the take"}
.widget.work.manage
settle Busy
puts "managed: visible [visible Busy]"
.widget.work.manage
.widget.work.unmanage
settle Busy
puts "unmanaged: visible [visible Busy]"

puts "-- after the root is destroyed"
.widget.createkwdialog last
call {.widget.destroy}
call {.widget.last.manage}
call {.widget.last.unmanage}
call {.widget.last.destroy}
call {.widget.work.manage}
call {.widget.work.unmanage}
