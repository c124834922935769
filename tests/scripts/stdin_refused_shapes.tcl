# Standard input at the prompt: a command past a limit is consumed through its
# own end, whatever its shape, and nothing of it runs; the next command runs.
# Each row opens a command, adds 16,392 lines of 1 KB (16 MB and a little
# more) or none, then lines that would end ztcl, print and delete a file if
# they ran, then the line that closes the command, then `set r after`.
# Prints for each row what ztcl printed, its exit status, and whether the
# file is still there.
set ztcl [lindex $argv 0]
set data [string repeat "puts LEAK;# [string repeat x 1011]\n" 16392]
set deep [string repeat {[list } 10001]

set rows [list \
  "dollar before e-acute in a quoted word" "set x \"\$\u00e9" $data "\"" \
  "dollar before the euro sign in a quoted word" "puts \"Preis: \$\u20ac" $data "\"" \
  "dollar before e-acute in a bare word" "set x a\$\u00e9\[list" $data "\]" \
  "dollar before e-acute in an array index" "set x \$a(\$\u00e9" $data ")" \
  "5,000 open brackets" "set x [string repeat {[list } 5000]" $data [string repeat \] 5000] \
  "10,001 open brackets" "set x $deep" "" [string repeat \] 10001] \
]
foreach {label first lines last} $rows {
  set f [open victim w]
  close $f
  set f [open input w]
  fconfigure $f -encoding utf-8 -translation lf
  puts $f $first
  puts -nonewline $f $lines
  puts $f "exit 7\nputs LEAK\nfile delete victim\n$last\nset r after"
  close $f
  set status 0
  if {[catch {exec $ztcl < input 2> prompts} out options]} {
    set status [lindex [dict get $options -errorcode] end]
  }
  puts "$label: [join [split $out \n] { | }]; status $status; victim [expr {[file exists victim] ? {kept} : {gone}}]"
}
