# A command word the shell does not know is named in its message escaped and
# cut as messages quote words: at the prompt, in a script, whatever its form.
# Bare words keep Tcl's "invalid command name", dotted words get the
# dispatcher's "Unknown command"; a script's error trace begins with the same
# message and shows no control character raw. Argument: the ztcl to run.
set ztcl [lindex $argv 0]
fconfigure stdout -encoding utf-8

# Each row: a label and the command, as the bytes a user types.
set rows [list \
  "escape c" "no\x1bcsuch" \
  "C1 in UTF-8" "c1\xc2\x9bJ" \
  "C1 as a lone byte" "c1\x9bJ" \
  "invalid UTF-8" "bad\xe0\x80x" \
  "backslash" {no\\such} \
  "300 bytes" [string repeat w 300] \
  "a dot inside" "x.y\x01" \
  "braces and quotes" "{a\{b\}\"c\x07}" \
  "dotted path" ".no\x1bcsuch.m" \
  "under with" "with .motion_set {no\x1bcsuch 1}" \
  "in a procedure" "proc p {} {no\x1bcsuch}; p"]

# The bytes as they are, with their escapes kept as text.
proc writeBytes {file text} {
  set f [open $file w]
  fconfigure $f -translation binary
  puts -nonewline $f $text
  close $f
}
proc readText {file} {
  set f [open $file]
  fconfigure $f -encoding utf-8
  set text [read $f]
  close $f
  return $text
}
# Whether the text holds a character that a terminal acts on: C0 but line end
# and tab, DEL, or C1 (read as UTF-8, a lone byte gives its C1 character too).
proc rawControls {text} {
  regexp {[\x00-\x08\x0b-\x1f\x7f\x80-\x9f]} $text
}

puts "-- at the prompt"
set input ""
foreach {label command} $rows { append input $command\n }
writeBytes input $input
exec $ztcl < input > prompt.out 2> prompt.err
set results [split [string trimright [readText prompt.out] \n] \n]
foreach {label command} $rows result $results {
  puts "$label: $result"
}
puts "raw controls: [rawControls [readText prompt.out]]"

puts "-- in a script, read as UTF-8"
writeBytes script.tcl "source -encoding utf-8 command.tcl\n"
foreach {label command} $rows {
  writeBytes command.tcl $command\n
  catch {exec $ztcl script.tcl 2> script.err}
  set lines [split [readText script.err] \n]
  set message [string range [lindex $lines 0] [string length "Error: "] end]
  puts "$label: $message"
  puts "  trace begins with it: [expr {[lindex $lines 2] eq $message}],\
        raw controls: [rawControls [readText script.err]]"
}

puts "-- Tcl's own unknown at the prompt: auto-loading, abbreviations, and the"
puts "-- ambiguous name escaped"
writeBytes input [join [list "array set q {k v}; parray q" "set tcl_interactive 1" "pu abbreviated" \
                            "proc a\x1bb1 {} {}; proc a\x1bb2 {} {}" "a\x1bb" ""] \n]
exec $ztcl < input > prompt.out 2> prompt.err
puts -nonewline [readText prompt.out]
