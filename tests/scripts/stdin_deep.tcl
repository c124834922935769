# Deep script text, long glob patterns, deep file name patterns and long
# regular expressions under stack limits (soft and hard, in KB, as `ulimit -s`
# sets them), typed at the prompt and run as a script file: text built at run
# time or hidden in braces, however deep, reaches Tcl's parser, compiler and
# pattern code, and either runs or ends in a Tcl error (its first words
# shown); the next command runs, and ztcl ends with status 0.
# Each row is as deep as it takes to pass what the stack would hold of its
# cheapest level, so that without the checks Tcl would overflow the stack:
# about 200 bytes a level of script text (the parse of an array index), 64 a
# "*" of a glob pattern, 400 a brace group of a file name pattern and 32 an
# element of a regular expression (a long pattern whose groups the stack
# takes is compiled on a stack of its own, and gets Tcl's own answer: a
# match, or its own limit). Unlimited rows take the 2 MB depths: they
# run or end in Tcl's own errors, and deeper text only takes Tcl longer
# (nested groups are the exception: see rn).
# Last, data nested deeper than the stack takes (a list in a list, a million
# times over) still overflows the stack inside Tcl: ztcl says so in one line
# and ends by the signal.
lassign $argv ztcl stackLimit

# Sends a line to the prompt, which runs it in `catch` and prints the start of
# the result's first line (for a regular expression Tcl cannot compile, of
# the reason); answers that, or "(end)" once ztcl is gone.
proc send {chan line} {
  set command [format {catch {%s} r; string range [string map {{couldn't compile regular expression pattern: } {regexp: }} [lindex [split $r "\n"] 0]] 0 39} $line]
  if {[catch {puts $chan $command; flush $chan}] || [gets $chan result] < 0} {
    return "(end)"
  }
  return $result
}

# Runs ztcl on a script file under the limits; its status and the first line
# it wrote to standard error.
proc runScript {soft hard text} {
  set f [open deep_script.tcl w]
  puts $f $text
  close $f
  set status 0
  if {[catch {exec $::stackLimit $soft $hard $::ztcl deep_script.tcl 2> script_errors} message options]} {
    set status [lrange [dict get $options -errorcode] 0 end]
    # Without the process id.
    set status [lreplace [lrange $status 0 2] 1 1]
  }
  set f [open script_errors]
  set first [string range [lindex [split [read $f] "\n"] 0] 0 59]
  close $f
  return "status $status: $first"
}

set lines [list \
    {set deep [string repeat {[} $n]; set nested "[string repeat {[list } $n]1[string repeat \] $n]"; list ok} \
    {set a(1) 1; set index "set x [string repeat {$a(} $n]1[string repeat ) $n]"; list ok} \
    {eval $deep} \
    {eval @BRACED@} \
    {eval $nested} \
    {subst $nested} \
    {info complete $deep} \
    {proc p {} $deep; p} \
    {proc q {} @BRACED@; q} \
    {if 1 $deep} \
    {expr $deep} \
    {expr [string repeat {$a(} $n]1[string repeat ) $n]} \
    {expr [string repeat ( $n]1[string repeat ) $n]} \
    {regexp [string repeat ( $rn]a[string repeat ) $rn] a} \
    {regsub [string repeat (a) $rn] a b} \
    {lsearch -regexp {a b} [string repeat {(?=} 1000]a[string repeat ) 1000]} \
    {interp bgerror {} {apply {{m o} {set ::bg $m}}}; after 0 $deep; update; set bg} \
    {eval $index} \
    {proc pi {} "global a; $index"; pi} \
    {set bg {}; after 0 $index; update; set bg} \
    {interp create c; c eval {set a(1) 1}; c eval $index} \
    {set f [file tempfile path]; puts $f $index; close $f; source $path} \
    {string match [string repeat *? $g] [string repeat a $g]} \
    {string match -nocase [string repeat *? $g] [string repeat A $g]} \
    {lsearch -glob [list [string repeat a $g]] [string repeat *? $g]} \
    {switch -glob [string repeat a $g] [string repeat *? $g] {set r yes} default {set r no}} \
    {proc sw s "switch -glob \$s {[string repeat *? $g] {return yes} default {return no}}"; sw [string repeat a $g]} \
    {proc m {p s} {string match $p $s}; m [string repeat *? $g] [binary format a* [string repeat a $g]]} \
    {glob -nocomplain [string repeat \{a $b][string repeat \} $b]} \
    {glob -nocomplain /[string repeat a/ $b]b} \
    {regexp ***=[string repeat a $re] b} \
    {regexp [string repeat a| $re]b b} \
    {set r after}]

foreach {soft hard} {256 256  2048 2048  8192 8192  unlimited unlimited} {
  set bytes [expr {($soft eq "unlimited" ? 2048 : $soft) * 1024}]
  set n [expr {$bytes / 200 + 1000}]
  set g [expr {$bytes / 64 + 1000}]
  set b [expr {$bytes / 400 + 100}]
  set re [expr {$bytes / 32 + 1000}]
  # Groups: Tcl's own limit on the size of a regular expression ends 100,000
  # at once, where 10,000 would take it minutes to compile.
  set rn [expr {$soft eq "unlimited" ? 100000 : $n}]
  set chan [open "|[list $stackLimit $soft $hard $ztcl 2> prompts]" r+]
  puts "$soft/$hard:"
  send $chan "set n $n; set g $g; set b $b; set re $re; set rn $rn"
  # Deep text hidden in braces is typed as it stands.
  set braced "\{[string repeat \[ $n]\}"
  foreach line $lines {
    puts "  [send $chan [string map [list @BRACED@ $braced] $line]]"
  }
  set status 0
  if {[catch {close $chan w; close $chan} message options]} {
    set status [lrange [dict get $options -errorcode] 0 end]
  }
  puts "  status $status"
  puts "  script: [runScript $soft $hard "set a(1) 1\nset x [string repeat {$a(} $n]1[string repeat ) $n]\nputs ran"]"
}

puts "overflow: [runScript 256 256 {set x {}
for {set i 0} {$i < 1000000} {incr i} {set x [list $x]}
string length $x}]"
