# Names of INCLUDE files taken from scaling, model and problem definition
# files: a FILE_NAME past 4096 characters is refused, and a message quotes at
# most 200 characters of a name (then "...").
set data $env(ZTCL_TEST_DATA)

proc contents {file} {
  set f [open $file]
  set text [read $f]
  close $f
  return $text
}

# Writes the fixture with its INCLUDE block's FILE_NAME replaced by the name.
proc withInclude {fixture name out} {
  global data
  regsub {FILE_NAME: [^\n]*} [contents [file join $data $fixture]] "FILE_NAME: $name" text
  set f [open $out w]
  puts -nonewline $f $text
  close $f
}

# The longest line of the error message: the quoted name lies in it.
proc longest {message} {
  set n 0
  foreach line [split $message "\n"] {
    if {[string length $line] > $n} {set n [string length $line]}
  }
  return $n
}

set model [open include.mdl w]
puts $model "Kem Graphic Model File\nv2.00\nINCLUDE {\n  FILE_NAME: x\n}"
close $model
set cases {
  scaling_set scaling_include.scl
  probdef_set with_include.pd
  model_set include.mdl
}
foreach {set fixture} $cases {
  set member [.$set.create]
  if {$fixture eq "include.mdl"} {set fixture [file join [pwd] include.mdl]}
  foreach length {300 5000} {
    set name /[string repeat n [expr {$length - 1}]]
    withInclude $fixture $name cut.tmp
    set code [catch {$member.read cut.tmp} message]
    set refused [expr {[string first "FILE_NAME is longer than 4096 characters." $message] >= 0}]
    set cut [expr {[string first "[string repeat n 199]..." $message] >= 0}]
    puts "$set, FILE_NAME of $length: error $code, refused $refused, quoted and cut $cut,\
          longest line [longest $message]"
  }
}
