# Standard input at the prompt: a line past the 16 MB limit is refused
# unevaluated, with the lines of its command that follow it (none of them
# runs), and the commands after it run as usual.
set ztcl [lindex $argv 0]
set limit [expr {16 * 1024 * 1024}]
set tail "; string length \$x"
set f [open input w]
fconfigure $f -translation binary
puts $f "set x before"
# A line just at the limit, then one byte past it.
puts $f "set x [string repeat a [expr {$limit - 6 - [string length $tail]}]]$tail"
puts $f "set x [string repeat b [expr {$limit - 5 - [string length $tail]}]]$tail"
puts $f "string length \$x"
# One byte past it that opens a brace: the lines up to its closing brace go with it.
puts $f "set x \{[string repeat c $limit]"
puts $f "exit"
puts $f "puts RAN"
puts $f "\}; puts RAN"
puts $f "string length \$x"
# The last line has no line end.
puts -nonewline $f "set x after"
close $f
puts [exec $ztcl < input 2>@stderr]
