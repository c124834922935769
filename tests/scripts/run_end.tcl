# How a run of ztcl ends, under a 256 KB stack (soft and hard limit, as
# `ulimit -s` sets them): a script or standard input that ends leaving a file
# open and namespaces nested thousands deep (deeper than the stack would take
# one frame a level) loses nothing: the file holds its line and the status is
# the script's. The same trees deleted by the script, with an interpreter,
# or with traces that run as they go (and delete the tree around them or
# grow it). A file left open that cannot be written at the end fails the
# run, naming it. A SIGSEGV sent to ztcl ends it by the signal.
lassign $argv ztcl stackLimit

# Runs ztcl under the stack limit (256 KB unless given), on the script file
# when there is one and on the input; its status, what the script left in
# out.txt and the first line of its standard error.
proc run {script {input {}} {stack 256}} {
  file delete out.txt
  set command [list $::stackLimit $stack $stack $::ztcl]
  if {$script ne ""} {
    set f [open run_script.tcl w]
    puts $f $script
    close $f
    lappend command run_script.tcl
  }
  set status 0
  if {[catch {exec {*}$command << $input 2> errors} message options]} {
    set status [lindex [dict get $options -errorcode] 0]
    if {$status eq "CHILDKILLED"} {
      set status "killed by [lindex [dict get $options -errorcode] 2]"
    } elseif {$status eq "CHILDSTATUS"} {
      set status [lindex [dict get $options -errorcode] 2]
    }
  }
  set written ""
  if {[file exists out.txt]} {
    set f [open out.txt]
    set written [string trim [read $f]]
    close $f
  }
  set f [open errors]
  set first [regsub -all {file[0-9]+} [lindex [split [read $f] "\n"] 0] fileN]
  close $f
  return "status $status, out.txt \"$written\", errors \"$first\""
}

set deep [string repeat ::n 3000]
set write {set f [open out.txt w]; puts $f "line written"}
set leave [list namespace eval $deep {variable v 1}]

puts "script: [run "$write\n$leave"]"
puts "script, failing: [run "$write\n$leave\nerror failed"]"
puts "input: [run {} "$write\n$leave\n"]"
puts "deleted by the script: [run [list apply {{write deep} {
  namespace eval $deep {}
  namespace delete ::n
  interp create child
  child eval [list namespace eval $deep {}]
  interp delete child
  eval $write
}} $write $deep]]"
puts "with traces: [run [list apply {{write deep} {
  eval $write
  set mid [string repeat ::n 1500]
  namespace eval $deep {variable v 1}
  namespace eval $mid {variable w 1}
  proc ${deep}::p {} {}
  trace add variable ${deep}::v unset {apply {args {lappend ::gone v}}}
  trace add variable ${mid}::w unset {apply {args {lappend ::gone w}}}
  trace add command ${deep}::p delete {apply {args {lappend ::gone p}}}
  namespace delete ::n
  puts $f [lsort $::gone]
  namespace eval $deep {variable v 1}
  trace add variable ${deep}::v unset [list apply {{mid args} {namespace delete $mid}} $mid]
  namespace eval $mid {variable w 1}
  trace add variable ${mid}::w unset [list apply {{mid args} {namespace eval ${mid}::more::more {}}} $mid]
  namespace delete ::n
  catch {namespace delete ::n}
  puts $f [namespace exists ::n]
}} $write $deep]]"
# A namespace's trace that deletes an ancestor while the namespace goes,
# on a stack that takes Tcl's own deletion and on one that does not.
foreach stack {256 8192} {
  puts "ancestor deleted, $stack KB: [run [list apply {{write deep} {
    eval $write
    namespace eval ${deep}::a::b {variable v 1}
    trace add variable ${deep}::a::b::v unset {apply {args {namespace delete [string repeat ::n 10]}}}
    namespace delete ${deep}::a::b
    namespace delete ::n
    puts $f [namespace exists ::n]
  }} $write $deep] {} $stack]"
}
puts "unwritable: [run "$write\nset full \[open /dev/full w\]\nputs \$full lost"]"
# The sanitizer build hands a fault to its own report, unless told not to.
set asan [expr {[info exists env(ASAN_OPTIONS)] ? $env(ASAN_OPTIONS) : ""}]
set env(ASAN_OPTIONS) [string trimleft $asan:handle_segv=0 :]
puts "sent SIGSEGV: [run "$write\nexec kill -SEGV \[pid\]\nputs \$f {went on}"]"
