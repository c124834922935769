# Resolving a path under .widget opens the X Toolkit, which needs a display.
puts "before"
flush stdout
.widget.setsensitive 1
puts "not reached"
