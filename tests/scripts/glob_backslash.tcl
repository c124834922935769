# `glob` with patterns that end in a backslash escaping nothing: Tcl's scan
# takes it for a quoted directory separator (and would read on past the end
# of the pattern), so each such pattern answers as the same pattern with a
# separator in its place, every time, while messages name the patterns as
# given. A backslash that escapes one before it is left as it is.
file mkdir sub
close [open a w]
set b \\
set rows [list \
  [list a$b] \
  [list sub$b] \
  [list *$b] \
  [list "{a,sub}$b"] \
  [list -types d *$b] \
  [list -tails -directory . s*$b] \
  [list -- sub$b] \
  [list -join . sub$b] \
  [list -join sub$b .] \
  [list $b] \
  [list nothere$b] \
  [list x$b y$b] \
  [list -join sub x$b] \
  [list -nocomplain nothere$b] \
  [list sub$b$b] \
  [list sub$b$b$b]]
foreach words $rows {
  set code [catch {glob {*}$words} result]
  # The same words with a separator for the lone backslash, as Tcl reads them.
  set slashed {}
  foreach w $words {
    regexp {(\\*)$} $w - run
    lappend slashed [expr {[string length $run] % 2 ? "[string range $w 0 end-1]/" : $w}]
  }
  catch {glob {*}$slashed} expected
  if {$code} {
    puts [list $words error: $result]
  } else {
    puts [list $words [lsort $result] [expr {$result eq $expected ? "as with /" : "not as with /: $expected"}]]
  }
}
