# Standard input at the prompt: a command spread over many lines is collected
# whole; one just at the 16 MB limit runs, one byte more is refused and none
# of its lines runs, and the prompt goes on. Prints what ztcl answered and how
# often it prompted.
set ztcl [lindex $argv 0]
set limit [expr {16 * 1024 * 1024}]
set line [string repeat x 1023]

# Runs ztcl on the input; prints its results and the count of each prompt.
proc run {input} {
  global ztcl
  set f [open input w]
  fconfigure $f -translation binary
  puts -nonewline $f $input
  close $f
  puts [exec $ztcl < input 2> prompts]
  set f [open prompts]
  set prompts [read $f]
  close $f
  puts "[regexp -all {ztcl> } $prompts] first, [regexp -all {\+ } $prompts] continued"
}

# The lines of "set y {" ... "}; string length $y" whose text (lines joined by
# line ends) is `size` bytes: lines of 1 KB, the last one filled up.
proc command {size} {
  global line
  set head "set y \{"
  set tail "\}; string length \$y"
  set lines [list $head]
  set left [expr {$size - [string length $head] - 1 - [string length $tail]}]
  while {$left > 1024 + 1024} {
    lappend lines $line
    incr left -1024
  }
  lappend lines [string repeat x [expr {$left - 1}]] $tail
  return [join $lines \n]
}

# 2,000 lines of 1 KB ended by carriage return and line feed, then a line
# that reads the value back.
set lines [lrepeat 2000 $line]
run "set y \{\r\n[join $lines \r\n]\r\n\}; string length \$y\r\nstring first \\r \$y\n"

# 16 MB of text, then one byte more, then the value is still the first one;
# the last line has no line end.
run "[command $limit]\n[command [expr {$limit + 1}]]\nstring length \$y"

# Lines that would end ztcl or print when read alone, after the line that
# takes a command past the limit: they go with it, up to its closing brace
# (the same line's rest too), and the next command runs. Then such a command
# still open at the end of input: its result is the refusal.
set past "set y \{\n[join [lrepeat 16384 $line] \n]\nexit\nputs RAN"
run "set y small\n$past\n\}; puts RAN\nstring length \$y\n$past"
