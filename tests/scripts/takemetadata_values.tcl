# Take meta data values: each shape, on a top-level tag, inside a block and
# inside a numbered block, either reads back exactly after a save or the save
# is refused naming the tag, and the file saved before stays whole.
proc readFile {name} {
  set f [open $name rb]
  set text [read $f]
  close $f
  return $text
}
proc shown {text} {
  string map [list \\ \\\\ \n \\n \r \\r \t \\t] $text
}
set shapes [list \
  "leading blank" " lead" \
  "trailing blank" "trail " \
  "leading tab" "\tlead" \
  "tab, then trailing blank" "x\ty " \
  "CR alone" "a\rb" \
  "CR LF" "a\r\nb" \
  "leading line end" "\na" \
  "trailing line end" "a\n" \
  "backslash at end of line" "a\\\nb" \
  "backslash before a blank" "a\\ b" \
  "backslash and trailing blank" "a\\ " \
  "backslash, then CR LF" "a\\\r\nb" \
  "two lines" "one\ntwo" \
  "empty lines inside" "a\n\n\nb" \
  "ending in a backslash" "a\\" \
  "lines ending in backslashes" "a\\\\\n\\\nb\\" \
  "indented second line" "a\n  b" \
  "tab inside" "a\tb" \
  "opens a block" "x {" \
  "brace, comment and closing brace lines" "x { # c\n}\n#\n\{" \
]
.tmf_set.create back
foreach path {v t.v cam2.v} {
  puts "-- $path"
  set sibling [join [lreplace [split $path .] end end after] .]
  foreach {name value} $shapes {
    .tmf_set.create t
    .tmf_set.t.set keep 1
    .tmf_set.t.save shape.tmf
    set before [readFile shape.tmf]
    .tmf_set.t.set $path $value
    .tmf_set.t.set $sibling kept
    if {[.tmf_set.t.value $path] ne $value} {
      puts "$name: set changed it to '[shown [.tmf_set.t.value $path]]'"
    }
    if {[catch {.tmf_set.t.save shape.tmf} message]} {
      set kept [expr {[readFile shape.tmf] eq $before ? "file kept" : "FILE CHANGED"}]
      puts "$name: refused, $kept: [string map [list \n { | }] $message]"
    } else {
      .tmf_set.back.read shape.tmf
      set got [.tmf_set.back.value $path]
      set after [.tmf_set.back.value $sibling]
      if {$got eq $value && $after eq "kept"} {
        puts "$name: reads back"
      } else {
        puts "$name: READ BACK AS '[shown $got]', sibling '[shown $after]'"
      }
    }
    .tmf_set.destroy t
  }
}

# A raw NUL byte, which a string made through the identity encoding holds, is
# refused whole by set, naming the tag, and the tree stays as it was; Tcl's
# own NUL character reads back.
puts "-- NUL bytes"
proc raw {text} { encoding convertfrom identity $text }
.tmf_set.create t
.tmf_set.t.set v old
.tmf_set.t.save shape.tmf
set before [readFile shape.tmf]
foreach {name path value} [list \
  "NUL inside" v [raw "a\x00b"] \
  "NUL first" v [raw "\x00b"] \
  "NUL alone" v [raw "\x00"] \
  "NUL inside, new tag" n.v [raw "a\x00b"] \
  "NUL in the path" [raw "v\x00w"] x \
] {
  if {[catch {.tmf_set.t.set $path $value} message]} {
    puts "$name: refused: $message"
  } else {
    puts "$name: SET"
  }
}
puts "v: [.tmf_set.t.value v], n: '[.tmf_set.t.value n]', tags: [.tmf_set.t.num_tag_instances v] [.tmf_set.t.num_tag_instances n]"
.tmf_set.t.save shape.tmf
puts "file [expr {[readFile shape.tmf] eq $before ? "kept" : "CHANGED"}]"
.tmf_set.t.set v "a\x00b"
.tmf_set.t.save shape.tmf
.tmf_set.back.read shape.tmf
puts "Tcl's NUL: [expr {[.tmf_set.back.value v] eq "a\x00b" ? "reads back" : "CHANGED"}]"
