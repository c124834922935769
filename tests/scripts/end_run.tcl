# For tests of the end of a run: runs the ztcl named by ::ztcl on a script.

# Runs ztcl on the script (or, with mode -input, on standard input) under the
# file size limit (in blocks of 512 bytes, "" for none), with standard output
# sent as `out` says (never to out.txt, which the scripts write). Answers its
# status, the lines of its standard error that tell an error (channel names
# as fileN), and the size of out.txt when the script left one.
proc run {script out {mode -script} {limit ""}} {
  file delete out.txt
  set command [list sh -c {ulimit -f "$0"; exec "$@"} [expr {$limit eq "" ? "unlimited" : $limit}] $::ztcl]
  set input {}
  if {$mode eq "-input"} {
    set input $script
  } else {
    set f [open run_script.tcl w]
    puts $f $script
    close $f
    lappend command run_script.tcl
  }
  set status 0
  if {[catch {exec {*}$command << $input {*}$out 2> errors} message options]} {
    set code [dict get $options -errorcode]
    set status [expr {[lindex $code 0] eq "CHILDSTATUS" ? [lindex $code 2] : $code}]
  }
  set f [open errors]
  set errors [lsearch -all -inline [split [string map {"ztcl> " ""} [read $f]] "\n"] Error:*]
  close $f
  set result "status $status, errors \"[regsub -all {file[0-9]+} [join $errors " | "] fileN]\""
  if {[file exists out.txt]} { append result ", out.txt [file size out.txt] bytes" }
  return $result
}
