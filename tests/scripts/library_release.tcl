# Run with a preloaded library that reports another Tcl or Motif release than
# the one ztcl was built with. Another Tcl: the check said so once, before
# the first interpreter, and a child interpreter adds nothing; assemble is
# Tcl's own and runs strmatch; the program's matchers, which touch no private
# record, still answer a pattern of many stars at once. Another Motif: none
# of this runs.
interp create child
puts [::tcl::unsupported::assemble {push a*; push abc; strmatch 0}]
puts [child eval {::tcl::unsupported::assemble {push a*; push abc; strmatch 0}}]
puts [string match [string repeat * 40]x [string repeat a 40]]
