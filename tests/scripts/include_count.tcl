# One load reads 1,000 INCLUDE'd files and refuses the 1,001st, whichever
# reader does it: the file loaded is no INCLUDE'd file itself. The loaded file
# names one small file in each of its INCLUDE blocks, and each block counts.
proc write {file text} {
  set f [open $file w]
  puts -nonewline $f $text
  close $f
}
proc contents {file} {
  set f [open $file]
  set text [read $f]
  close $f
  return $text
}

set pd [.probdef_set.create]
$pd.save leaf.pd
set bd [.bodydef_set.create]
$bd.save leaf.bd $pd
set scaling [.scaling_set.create]
$scaling.save leaf.scl
write leaf.mdl "Kem Graphic Model File\nv2.00\n"

# Each row: the member's set, the small file, the lines of an INCLUDE block
# after its FILE_NAME, and the words after the file name of `read`.
set rows [list \
  probdef_set leaf.pd {} {} \
  bodydef_set leaf.bd {} [list $pd] \
  scaling_set leaf.scl "  BODY_ID_OFFSET: 0\n" {} \
  model_set leaf.mdl {} {}]
foreach {set leaf more readArgs} $rows {
  set block "INCLUDE {\n  FILE_NAME: $leaf\n$more}\n"
  set member [.$set.create]
  foreach count {1000 1001} {
    write top [contents $leaf][string repeat $block $count]
    set code [catch {$member.read top {*}$readArgs} message]
    set refused [expr {[string first "Too many INCLUDE files (more than 1000)." $message] >= 0}]
    puts "$set, $count INCLUDE'd files: error $code, too many $refused"
  }
}
