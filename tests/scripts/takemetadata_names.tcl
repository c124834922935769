# Take meta data names: set refuses a path the file cannot carry and changes
# nothing; what set accepts saves and reads back with the same values.
proc try {script} {
  set code [catch {uplevel 1 $script} result]
  puts "$code: $result"
}
.tmf_set.create t
try {.tmf_set.t.set keep 1}
puts "-- refused paths"
foreach path [list {} a..b .a a. {a b} "a\tb" "a\nb" a:b a\{b a\}b #a a.#b] {
  try [list .tmf_set.t.set $path x]
}
try {.tmf_set.t.value keep}
try {.tmf_set.t.num_tag_instances a}
puts "-- odd names and numbered siblings save and read back"
set paths {cam0 007 cam01 a-b/c=d a#b x\\y note1 note2 cam2.lens take3.note}
foreach path $paths {
  try [list .tmf_set.t.set $path "value of $path"]
}
try [list .tmf_set.t.set multi "first \{\n\nlast #"]
try {.tmf_set.t.save names.tmf}
puts -nonewline [read [set f [open names.tmf]]][close $f]
.tmf_set.create back
try {.tmf_set.back.read names.tmf}
foreach path [concat $paths multi keep] {
  try [list .tmf_set.back.value $path]
}
try {.tmf_set.back.num_tag_instances cam}
try {.tmf_set.back.num_tag_instances take}
puts "-- a tag the reader refuses shows its control characters escaped"
set f [open names.tmf]
set header [join [lrange [split [read $f] \n] 0 1] \n]
close $f
foreach line [list "a\rb" "\x1b\[2Jred\x7f {"] {
  set f [open bad.tmf w]
  puts $f "$header\n$line"
  close $f
  try {.tmf_set.back.read bad.tmf}
}
