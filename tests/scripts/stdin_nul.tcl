# Standard input at the prompt: a command holding a NUL byte is refused whole,
# through its last line, never cut at the NUL (which would run another
# command), and the commands after it run as usual.
set ztcl [lindex $argv 0]
file delete -force work
file mkdir work
cd work
set f [open input w]
fconfigure $f -translation binary
puts $f "set x before"
puts $f "close \[open out\0x w\]"
puts $f "set x \{a\0"
puts $f "\}; close \[open out w\]"
puts $f "set x"
puts $f "set y \0; set x cut"
puts $f "set x"
puts -nonewline $f "set x after"
close $f
puts [exec $ztcl < input 2> prompts]
puts "files: [lsort [glob -nocomplain out*]]"
