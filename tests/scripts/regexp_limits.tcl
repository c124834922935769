# Long and deep regular expressions under stack limits of 256 KB, 2 MB and
# 8 MB (soft and hard, as `ulimit -s` sets them): a pattern whose groups the
# stack takes is compiled whatever its length, and Tcl's own answers stand,
# its refusals for its own limits included, alike on every stack; a pattern
# nested deeper than the stack takes is refused in the form of Tcl's compile
# errors, with Tcl's error code for a pattern too complex.
lassign $argv ztcl stackLimit

set inner {
  # Each row: its name, then the code, the start of the result and the error code.
  proc row {name script} {
    set code [catch {uplevel #0 $script} result]
    set errorCode [expr {$code ? $::errorCode : ""}]
    puts "  $name: $code [string range $result 0 69] $errorCode"
  }
  proc a {n} {string repeat a $n}
  # Tcl refuses a pattern whose chain of states goes too deep to copy.
  set groups {}
  for {set i 0} {$i < 50} {incr i} {append groups [a 1950]([a 50])}
  row "groups over Tcl's limit" {regexp $groups a}
  # Characters, not bytes, count: three bytes each here.
  row "long literal of wide characters" {regexp ***=[string repeat \u20ac 12000] [string repeat \u20ac 12000]}
  row "long literal" {regexp ***=[a 12000] [a 12000]}
  row "long pattern" {regexp ^[a 12000]$ [a 12000]}
  row "long literal over Tcl's limit" {regexp ***=[a 100000] b}
  row "regsub" {string length [regsub [a 3000] [a 3001] b]}
  row "lsearch -regexp" {lsearch -regexp [list b [a 12000]] ^[a 12000]$}
  row "switch -regexp" {switch -regexp -- [a 12000] [a 11999] {set r yes} default {set r no}}
  row "compiled once, matched again" {
    set p ***=[a 3000]
    set r {}
    for {set i 0} {$i < 3} {incr i} {lappend r [regexp $p [a 3000]] [regexp -nocase $p b]}
    set r
  }
  row "nested groups" {regexp [string repeat ( 20000]a[string repeat ) 20000] a}
  row "nested lookaheads" {regexp [string repeat (?=a 400]a[string repeat ) 400] [a 500]}
  row "after them" {regexp {^(a+)(b?)$} aab - x y; list $x $y}
}
set f [open regexp_inner.tcl w]
puts $f $inner
close $f
foreach limit {256 2048 8192} {
  puts "$limit KB:"
  set status 0
  if {[catch {exec $stackLimit $limit $limit $ztcl regexp_inner.tcl 2>@1} output options]} {
    set status [lrange [dict get $options -errorcode] 0 2]
  }
  puts $output
  puts "  status $status"
}
