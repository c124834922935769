# Standard input at the prompt: a line past the 16 MB limit is refused
# unevaluated, and the lines after it run as usual.
set ztcl [lindex $argv 0]
set limit [expr {16 * 1024 * 1024}]
set tail "; string length \$x"
set f [open input w]
fconfigure $f -translation binary
puts $f "set x before"
# A line just at the limit, then one byte past it, then the last line without its line end.
puts $f "set x [string repeat a [expr {$limit - 6 - [string length $tail]}]]$tail"
puts $f "set x [string repeat b [expr {$limit - 5 - [string length $tail]}]]$tail"
puts $f "string length \$x"
puts -nonewline $f "set x after"
close $f
puts [exec $ztcl < input 2>@stderr]
