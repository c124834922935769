# A first widget command without a display fails; once a display is set, the
# next one opens the X Toolkit.
set display $env(DISPLAY)
unset env(DISPLAY)
try {.widget.createform} on error {message} { puts "error: $message" }
set env(DISPLAY) $display
puts [.widget.createpushbutton -labelString Hi -managed]
