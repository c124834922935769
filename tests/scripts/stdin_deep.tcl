# Deep script text and deep patterns typed at the prompt under stack limits
# (soft and hard, in KB, as `ulimit -s` sets them): text built at run time or
# hidden in braces, however deep, reaches Tcl's parser, compiler and pattern
# compiler, and ends in a Tcl error (its first words shown) where the stack
# would not take it; the next command runs, and ztcl ends with status 0.
lassign $argv ztcl stackLimit

# Sends a line to the prompt, which runs it in `catch` and prints the start of
# the result's first line; answers that, or "(end)" once ztcl is gone.
proc send {chan line} {
  set command [format {catch {%s} r; string range [lindex [split $r "\n"] 0] 0 39} $line]
  if {[catch {puts $chan $command; flush $chan}] || [gets $chan result] < 0} {
    return "(end)"
  }
  return $result
}

set deep [string repeat {[} 100000]
set lines [list \
    {set deep [string repeat {[} 100000]; string length $deep} \
    {set nested "[string repeat {[list } 100000]1[string repeat \] 100000]"; string length $nested} \
    {eval $deep} \
    "eval \{$deep\}" \
    {eval $nested} \
    {subst $nested} \
    {info complete $deep} \
    {proc p {} $deep; p} \
    "proc q {} \{$deep\}; q" \
    {if 1 $deep} \
    {expr $deep} \
    {expr [string repeat {$a(} 100000]} \
    {expr [string repeat ( 100000]1[string repeat ) 100000]} \
    {regexp [string repeat ( 100000]a[string repeat ) 100000] a} \
    {regsub [string repeat (a) 100000] a b} \
    {lsearch -regexp {a b} [string repeat {(?=} 1000]a[string repeat ) 1000]} \
    {interp bgerror {} {apply {{m o} {set ::bg $m}}}; after 0 $deep; update; set bg} \
    {set r after}]

foreach {soft hard} {256 256  2048 2048  8192 8192  unlimited unlimited} {
  set chan [open "|[list $stackLimit $soft $hard $ztcl 2> prompts]" r+]
  puts "$soft/$hard:"
  foreach line $lines {
    puts "  [send $chan $line]"
  }
  set status 0
  if {[catch {close $chan w; close $chan} message options]} {
    set status [lrange [dict get $options -errorcode] 0 end]
  }
  puts "  status $status"
}
