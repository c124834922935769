# Without a display the first widget command fails with an error that catch
# traps, and the script goes on.
puts "before"
try {.widget.setsensitive 1} on error {message} { puts "error: $message" }
try {.widget.createform} on error {message} { puts "error: $message" }
puts "still running"
