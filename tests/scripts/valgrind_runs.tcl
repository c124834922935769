# ztcl processes run under valgrind side by side (side_by_side.tcl), each
# told by its own output and the invalid accesses valgrind counted in it.
source [file join [file dirname [info script]] side_by_side.tcl]

# The command that runs ztcl with the arguments under valgrind, valgrind's
# report beside the output. Memcheck looks for reads and writes of memory not
# allocated or freed, and leaves out the tracking of values never set, which
# costs a third of its time and which these runs are not about.
proc underValgrind {valgrind suppressions ztcl args} {
  return [list $valgrind --suppressions=$suppressions --leak-check=no --undef-value-errors=no --num-callers=30 \
              $ztcl {*}$args 2>@1]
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
# valgrind, the ztcl to run, the suppressions file and, optionally, the names
# to run, joined by commas. With argv "names" it prints instead the parts the
# tests run, a line "<names> <rows>" for each, and exits: the names in turn,
# up to three a part and eight rows, but for a name of more rows, which goes
# alone (rowsOf gives the rows of a name that runs more than one). The tests'
# CMake reads that list (tclsh <script> names, in a scratch directory) to
# make a test of each part: a part's runs side by side keep the cores busy
# while they wait on X, and each part is held to a limit of its own.
proc valgrindEach {argv script word names prefixed {rowsOf {}}} {
  if {$argv eq "names"} {
    set parts {}
    set part {}
    set rows 0
    foreach name $names {
      set n [expr {[dict exists $rowsOf $name] ? [llength [dict get $rowsOf $name]] : 1}]
      if {[llength $part] > 0 && ([llength $part] == 3 || $rows + $n > 8)} {
        lappend parts $part $rows
        set part {}
        set rows 0
      }
      lappend part $name
      incr rows $n
    }
    lappend parts $part $rows
    foreach {part rows} $parts { puts "[join $part ,] $rows" }
    exit 0
  }
  lassign $argv valgrind ztcl suppressions only
  if {$only ne ""} {
    foreach name [split $only ,] {
      if {$name ni $names} { error "no run named \"$name\": [join $names {, }]" }
    }
    set names [split $only ,]
  }
  set commands {}
  foreach name $names { lappend commands [underValgrind $valgrind $suppressions $ztcl $script $word $name] }
  reportValgrindRuns $names $commands $prefixed
}

# Runs the script once for each row (name, build, script), as
# "row <name>", side by side: with argv the ztcl alone, plainly, each output
# line after "<name>: "; with valgrind, the ztcl, the suppressions and
# optionally the rows to run, under valgrind (valgrindEach, which also
# answers "names").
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
