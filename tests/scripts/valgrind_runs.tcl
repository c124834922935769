# ztcl processes run under valgrind side by side (side_by_side.tcl), each
# told by its own output and the invalid accesses valgrind counted in it.
source [file join [file dirname [info script]] side_by_side.tcl]

# The command that runs ztcl with the arguments under valgrind, valgrind's
# report beside the output.
proc underValgrind {valgrind suppressions ztcl args} {
  return [list $valgrind --suppressions=$suppressions --leak-check=no --num-callers=30 $ztcl {*}$args 2>@1]
}

# Runs the commands side by side, one for each name. Each one's whole output
# stays in <name>.log; its lines that are not valgrind's are printed (after
# "<name>: " when prefixed), then the invalid reads and writes valgrind
# found and its error count. Valgrind shows each fault once, where it is
# first set off, and counts it every time.
proc reportValgrindRuns {names commands prefixed} {
  foreach name $names result [sideBySide $commands] {
    lassign $result code output errorcode
    set fd [open $name.log w]
    puts $fd $output
    close $fd
    foreach line [split $output \n] {
      if {![regexp {^==\d+==} $line]} { puts [expr {$prefixed ? "$name: $line" : $line}] }
    }
    set reads [regexp -all -line {^==\d+== Invalid read } $output]
    set writes [regexp -all -line {^==\d+== Invalid write } $output]
    set errors ?
    regexp -line {^==\d+== ERROR SUMMARY: (\d+) errors} $output -> errors
    puts "$name: invalid reads $reads, invalid writes $writes, errors in all $errors"
    if {$code} { puts "$name: $errorcode" }
  }
}

# Runs the script once for each name under valgrind, as "<word> <name>", side
# by side, and reports as reportValgrindRuns does. argv is the script's own:
# valgrind, the ztcl to run, the suppressions file and, optionally, the one
# name to run. With argv "names" it prints instead a line "<name> <rows>" for
# each name and exits: rowsOf gives the rows of a name that runs more than
# one. The tests' CMake reads that list (tclsh <script> names, in a scratch
# directory) to make a test of each name.
proc valgrindEach {argv script word names prefixed {rowsOf {}}} {
  if {$argv eq "names"} {
    foreach name $names {
      puts "$name [expr {[dict exists $rowsOf $name] ? [llength [dict get $rowsOf $name]] : 1}]"
    }
    exit 0
  }
  lassign $argv valgrind ztcl suppressions only
  if {$only ne ""} {
    if {$only ni $names} { error "no run named \"$only\": [join $names {, }]" }
    set names [list $only]
  }
  set commands {}
  foreach name $names { lappend commands [underValgrind $valgrind $suppressions $ztcl $script $word $name] }
  reportValgrindRuns $names $commands $prefixed
}

# Runs the script once for each row (name, build, script), as
# "row <name>", side by side: with argv the ztcl alone, plainly, each output
# line after "<name>: "; with valgrind, the ztcl, the suppressions and
# optionally the one row, under valgrind (valgrindEach, which also answers
# "names").
proc runRows {argv script rows} {
  set names {}
  foreach {name build body} $rows { lappend names $name }
  if {[llength $argv] != 1 || $argv eq "names"} {
    valgrindEach $argv $script row $names 1
    return
  }
  set commands {}
  foreach name $names { lappend commands [list [lindex $argv 0] $script row $name 2>@1] }
  foreach name $names result [sideBySide $commands] {
    lassign $result code output errorcode
    foreach line [split $output \n] { puts "$name: $line" }
    if {$code} { puts "$name: $errorcode" }
  }
}
