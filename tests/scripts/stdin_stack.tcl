# The prompt under stack limits (soft and hard, in KB, as `ulimit -s` sets
# them; a soft limit alone is raised to 8 MB): a command nested past what the
# stack takes is refused with the limit in force, 10,000 levels from 8 MB up;
# a command nested to that limit runs, one level more is refused; other deep
# input ends in Tcl's errors; ztcl goes on each time and ends with status 0.
lassign $argv ztcl stackLimit

proc nested {levels} {
  return "set x [string repeat {[list } $levels]1[string repeat \] $levels]"
}

# Sends a line to the prompt and answers the line ztcl printed for it, or
# "(end)" once ztcl is gone.
proc send {chan line} {
  if {[catch {puts $chan $line; flush $chan}] || [gets $chan result] < 0} {
    return "(end)"
  }
  return $result
}

foreach {soft hard} {256 256  1024 1024  2048 2048  8192 8192  256 unlimited  unlimited unlimited} {
  set chan [open "|[list $stackLimit $soft $hard $ztcl 2> prompts]" r+]
  set refusal [send $chan [nested 10001]]
  if {[regexp {^Command nested more than (\d+) levels deep refused\.$} $refusal -> limit]} {
    set shown [expr {$limit == 10000 ? 10000 : $limit >= 16 && $limit < 10000 ? "fewer" : $limit}]
    puts "$soft/$hard: refused past $shown levels"
    set atLimit [send $chan [nested $limit]]
    puts "  nested to the limit ran: [expr {![string match "Command nested*" $atLimit] && $atLimit ne "(end)"}]"
    set past [send $chan [nested [expr {$limit + 1}]]]
    puts "  one more refused: [expr {$past eq "Command nested more than $limit levels deep refused."}]"
  } else {
    puts "$soft/$hard: $refusal"
  }
  foreach line [list \
      "[string repeat "if 1 \{" 5000]set y 1[string repeat "\}" 5000]" \
      {proc f {} f; f} \
      {proc g {} {with .model_set g}; g} \
      "expr {[string repeat ( 100000]1[string repeat ) 100000]}" \
      {set r after}] {
    puts "  [send $chan $line]"
  }
  set status 0
  if {[catch {close $chan w; close $chan} message options]} {
    set status [lrange [dict get $options -errorcode] 0 end]
  }
  puts "  status $status"
}
