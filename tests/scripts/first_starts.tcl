# Twenty ztcl processes start at once on a fresh home directory: each runs its
# script with a whole Tcl library, exactly one of them installs it and says
# so, and no private directory is left behind.
set ztcl [lindex $argv 0]
set home [file join [pwd] home]
file mkdir $home
set env(HOME) $home
unset -nocomplain env(TCL_LIBRARY) env(TORVA_DIR) env(KEM_DIR)
set f [open child.tcl w]
puts $f {puts [clock format 86400 -gmt 1 -format {%A %d %B %Y %H:%M:%S}]}
puts $f {puts [info library]}
close $f

set count 20
for {set i 0} {$i < $count} {incr i} {
  set child($i) [open |[list $ztcl child.tcl 2>@1] r]
}
for {set i 0} {$i < $count} {incr i} {
  foreach line [split [string trimright [read $child($i)] \n] \n] {
    incr lines($line)
  }
  if {[catch {close $child($i)} message]} {
    puts "child $i: $message"
  }
}
foreach line [lsort [array names lines]] {
  puts "$lines($line) x $line"
}
puts [lsort [glob -tails -directory [file join $home Documents torva tcllib] * .*]]
