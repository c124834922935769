# The refusals of peers that the streaming server's lines in server.err tell:
# a line of the kind counts one and the ones it tells were held back; a line
# of its own counts those. Any other line is kept in the global `others`.
proc refusalsTold {} {
  global others
  set f [open server.err]
  set lines [split [string trimright [read $f] \n] \n]
  close $f
  set told 0
  set others {}
  foreach line $lines {
    if {$line eq "ZRVP: too many clients"} {
      incr told
    } elseif {[regexp {^ZRVP: too many clients \(([0-9]+) more like this suppressed\)$} $line -> n]} {
      incr told [expr {$n + 1}]
    } elseif {[regexp {^\(([0-9]+) more like "ZRVP: too many clients" suppressed\)$} $line -> n]} {
      incr told $n
    } elseif {$line ne ""} {
      lappend others $line
    }
  }
  return $told
}
