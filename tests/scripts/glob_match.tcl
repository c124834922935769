# Glob matching in every command that matches and every form it matches in:
# `string match` compiled inline (literal and variable pattern) and run as a
# command, `lsearch -glob`, `switch -glob` compiled and run as a command,
# `regexp` and `switch -regexp` where Tcl compiles them to glob matching,
# `-nocase`, byte arrays, the names of arrays, dictionaries and files, child
# and safe interpreters.
# First Tcl's answers on odd patterns and texts (tclsh gives the same lines
# when given "answers-only"); then patterns on which Tcl's
# own matchers would try every way of spreading the text over 20 or more
# "*" (some 10^27 tries: years): each answers at once, or this never ends;
# last a literal pattern longer than the stack takes in Tcl's own byte-array
# matcher. Non-ASCII text is built from escapes, so that the reading of this
# file does not depend on the locale.

# The answer of one form: 0 or 1, or the error.
proc answer {script} {
  if {[catch {uplevel 1 $script} result]} {
    return "error: $result"
  }
  return $result
}

set stringCmd string
set switchCmd switch
proc compiledMatch {p s} {string match $p $s}
proc compiledMatchNocase {p s} {string match -nocase $p $s}
# Each form of one (pattern, text) pair: text as a string, then as a byte
# array of its UTF-8 bytes (where the pattern is one too for the command).
proc forms {p s} {
  set literal [list s "string match [list $p] \$s"]
  set sw [list s "switch -glob -- \$s [list $p] {return 1} default {return 0}"]
  set bytes [encoding convertto utf-8 $s]
  set bytesPattern [encoding convertto utf-8 $p]
  list \
      [answer {compiledMatch $p $s}] \
      [answer {apply $literal $s}] \
      [answer {$::stringCmd match $p $s}] \
      [answer {compiledMatchNocase $p $s}] \
      [answer {expr {[lsearch -glob [list $s] $p] == 0}}] \
      [answer {apply $sw $s}] \
      [answer {$::switchCmd -glob -- $s $p {set r 1} default {set r 0}}] \
      "|" \
      [answer {compiledMatch $bytesPattern [encoding convertto utf-8 $s]}] \
      [answer {apply $literal [encoding convertto utf-8 $s]}] \
      [answer {$::stringCmd match [encoding convertto utf-8 $p] [encoding convertto utf-8 $s]}] \
      [answer {apply $sw [encoding convertto utf-8 $s]}]
}

set e \u00e9
set E \u00c9
set copy \u00a9
set high [encoding convertfrom utf-8 \xF0\x90\x90\x80]
puts "-- Tcl's answers: compiled, literal, command, -nocase, lsearch, switch, switch command | bytes: compiled, literal, command, switch"
foreach {name p s} [list \
    star-bracket-copy-in-e "*\[$copy\]" $e \
    star-copy-in-e "*$copy" $e \
    question-copy "?$copy" "a$copy" \
    bracket-left-open {[ab} a \
    bracket-left-open-after {[ab} ab \
    range-left-open {[a-} a \
    range-backwards {[c-a]} b \
    range-backwards-nocase {[C-A]} b \
    bracket-close-first {[]a]} \] \
    backslash-at-end {a\\} {a\\} \
    backslash-star {\\*} * \
    star-run {a***b} axxb \
    question-one-char "?" $e \
    question-two-chars "??" $e \
    nocase-bracket "\[$E\]" $e \
    nocase-range "\[$E-$E\]x" "${e}x" \
    beyond-16-bits-star "*$high*" "a${high}b" \
    beyond-16-bits-bracket "\[$high\]" $high \
    star-then-bracket {*[b-a]} xxab \
    ] {
  puts "$name: [forms $p $s]"
}

if {[lindex $argv 0] eq "answers-only"} return

puts "-- 20 to 30 \"*\" each; every line answers at once"
set a200 [string repeat a 200]
set pattern [string repeat *a 20]b
set upper [string repeat *A 20]B
set bad [string repeat {*[ab]} 20]c
proc lit {s} "string match [list $pattern] \$s"
proc litNocase {s} "string match -nocase [list $upper] \$s"
proc sw {s} "switch -glob -- \$s [list $pattern] {return 1} default {return 0}"
proc swNocase {s} "switch -glob -nocase -- \$s [list $upper] {return 1} default {return 0}"
file mkdir glob_dir
close [open glob_dir/$a200 w]
array set names [list $a200 1]
interp create child
interp create -safe safe
foreach {name script} {
  compiled-literal {lit $a200}
  compiled-literal-match {lit ${a200}b}
  compiled-variable {compiledMatch $pattern $a200}
  compiled-nocase {litNocase $a200}
  compiled-variable-nocase {compiledMatchNocase $upper $a200}
  command {$stringCmd match $pattern $a200}
  command-nocase {$stringCmd match -nocase $upper $a200}
  command-unicode {$stringCmd match [string range $pattern 0 end] [string range $a200 0 end]}
  bytes-compiled-literal {lit [binary format a* $a200]}
  bytes-compiled-variable {compiledMatch [binary format a* $pattern] [binary format a* $a200]}
  bytes-command {$stringCmd match [binary format a* $pattern] [binary format a* $a200]}
  bracket {compiledMatch $bad [string repeat ab 100]}
  question {compiledMatch [string repeat *? 30]b $a200}
  backslash {compiledMatch [string repeat {*\a} 20]b $a200}
  two-byte-chars {compiledMatch [string repeat *$e 20]x [string repeat $e 200]}
  beyond-16-bits {compiledMatch [string repeat *$high 20]x [string repeat $high 200]}
  lsearch {lsearch -glob [list $a200] $pattern}
  lsearch-nocase {lsearch -glob -nocase [list $a200] $upper}
  lsearch-bytes {lsearch -glob [list [binary format a* $a200]] [binary format a* $pattern]}
  switch-compiled {sw $a200}
  switch-compiled-bytes {sw [binary format a* $a200]}
  switch-compiled-nocase {swNocase $a200}
  switch-command {$switchCmd -glob -- $a200 $pattern {set r 1} default {set r 0}}
  array-names {array names names $pattern}
  dict-keys {dict keys [dict create $a200 1] $pattern}
  glob {glob -nocomplain -tails -directory glob_dir $pattern}
  child {child eval [list string match $pattern $a200]}
  child-compiled {child eval [list apply {{p s} {string match $p $s}} $pattern $a200]}
  safe-compiled {safe eval [list apply {{p s} {string match $p $s}} $pattern $a200]}
  safe-switch {safe eval [list apply [list s [info body sw]] [binary format a* $a200]]}
} {
  puts "$name: [answer $script]"
}

puts "-- regular expressions that Tcl compiles to glob patterns (a.*b to *a*b*), against"
puts "-- a byte array of a million bytes: Tcl's own byte matcher would take some 20 minutes"
set aMillion [string repeat a 1000000]
puts "regexp-bytes: [apply {s {regexp {a.*b} $s}} [binary format a* $aMillion]]"
puts "switch-regexp-bytes: [apply {s {switch -regexp -- $s {a.*b {return 1} default {return 0}}}} [binary format a* $aMillion]]"

puts "-- compiled code matches a byte array as the command does: as its characters,"
puts "-- without cutting the pattern's to 8 bits (Tcl's own compiled code cuts them)"
set byte1 [binary format c 1]
puts "cut: [answer {compiledMatch \u0101 $byte1}] [answer {$stringCmd match \u0101 $byte1}]"

puts "-- a literal pattern of 300,000 \"*?\", compiled, against a byte array"
set long [string repeat *? 300000]
proc longLit {s} "string match [list $long] \$s"
puts "long-literal-bytes: [longLit [binary format a* [string repeat a 300000]]]"
puts "long-literal-bytes-short: [longLit [binary format a* [string repeat a 299999]]]"

puts "-- assembly with strmatch"
puts "assemble: [answer {tcl::unsupported::assemble {push a; push b; strmatch 0}}]"
