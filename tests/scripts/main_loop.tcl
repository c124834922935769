# Under X: the first widget command opens the X Toolkit, which takes its own
# options from the command line but leaves the Tcl argv alone; the main loop
# then runs Tcl timers and idle callbacks.
puts "argv $argv"
try {.main_loop} on error {message} { puts "before widgets: $message" }
.widget.setsensitive 1
puts "argv $argv"
try {.widget.setsensitive nonumber} on error {message} { puts $message }
try {with .widget.nochild} on error {message} { puts $message }
# The timer is set from the idle callback: one set beside it could fall due
# first on a slow start, and Tcl serves due timers before idle callbacks.
after idle {puts "idle callback"; after 50 {puts "timer"; exit 0}}
.main_loop
