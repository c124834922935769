# Without a display the first widget command fails with an error that catch
# traps, and the script goes on.
puts "before"
try {.widget.setsensitive 1} on error {message} { puts "error: $message" }
try {.widget.createform} on error {message} { puts "error: $message" }
# The display's name shows as messages quote names: control characters
# escaped, and at most 200 bytes of it, then "...".
foreach name [list "\x1bc\u009b[string repeat d 300]" [string repeat e 200]] {
  set env(DISPLAY) $name
  try {.widget.createform} on error {message} { puts "error: $message ([string length $message] bytes)" }
}
puts "still running"
