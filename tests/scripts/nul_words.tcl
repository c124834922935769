# A word holding a raw NUL byte (a string made through the identity encoding;
# Tcl's own NUL is the two bytes C0 80) ends where its C string ends. Such a
# word is refused whole, naming it with the NUL as \x00, before any command
# acts on it: no file is written, none read, neither under the name cut at the
# NUL nor under any other. Words that a procedure of Tcl gets through the
# dispatcher, and the result of a script run by with, go on whole.
proc raw {text} { encoding convertfrom identity $text }
proc try {script} {
  set code [catch {uplevel 1 $script} result]
  puts "$code: $result"
}
set data $env(ZTCL_TEST_DATA)
file delete -force work
file mkdir work
cd work
proc files {} { lsort [glob -nocomplain *] }

.probdef_set.create pd
.probdef_set.pd.read $data/skeleton.pd

# Each row: the member, the method's words before and after the name, the
# extension, a file the read would take, and a query of what a read changes.
set rows [list \
  {.motion_set.create m} .motion_set.m.save .motion_set.m.read {} .mot motion_take.mot .motion_set.m.frame_ids \
  {.probdef_set.create p} .probdef_set.p.save .probdef_set.p.read {} .pd skeleton.pd .probdef_set.p.body_names \
  {.3ddata_set.create d} .3ddata_set.d.save .3ddata_set.d.read {} .txt 3d_frame7.txt .3ddata_set.d.num_points \
  {.tmf_set.create t} .tmf_set.t.save .tmf_set.t.read {} .tmf tmf_take.tmf {.tmf_set.t.value take} \
  {.scaling_set.create s} .scaling_set.s.save .scaling_set.s.read {} .scl scaling_125.scl .scaling_set.s.num_bodies \
  {.model_set.create g} {} .model_set.g.read {} .mdl model_v2.mdl .model_set.g.num_bodies \
  {.bodydef_set.create b} .bodydef_set.b.save .bodydef_set.b.read .probdef_set.pd .bd skeleton.bd {} \
]
foreach {create save read after extension fixture query} $rows {
  eval $create
  puts "-- [lindex $create 0] [lindex $create 1]"
  if {$save ne ""} {
    foreach name [list [raw "out\x00x$extension"] [raw "out$extension\x00"] [raw "\x00out$extension"]] {
      try {{*}$save $name {*}$after}
      puts "files: [files]"
    }
  }
  foreach name [list [raw "in\x00x$extension"] [raw "in$extension\x00"]] {
    # The file a cut name would read holds data that a read would take.
    foreach cut [list in in$extension] { file copy -force $data/$fixture $cut }
    set before [expr {$query eq "" ? "" : [{*}$query]}]
    try {{*}$read $name {*}$after}
    if {$query ne ""} {
      puts "[expr {[{*}$query] eq $before ? "unchanged" : "CHANGED"}]: $query"
    }
    file delete in in$extension
  }
}
puts "-- the problem definition path of a body definition"
try {.bodydef_set.b.save out.bd [raw ".probdef_set.pd\x00x"]}
try {.bodydef_set.b.read $data/skeleton.bd [raw ".probdef_set.pd\x00"]}
puts "files: [files]"

puts "-- command words"
try {[raw "bad\x00a"]}
try {[raw ".motion_set.m\x00x.save"] out.mot}
try {[raw ".motion_set.m.save\x00"] out.mot}
try {with .motion_set.m {[raw "save\x00"] out.mot}}
try {[raw "random\x00x"]}
try {Motion:save [raw ".motion_set.m\x00"] out.mot}
try {with [raw ".motion_set\x00x"]}
try {with}
# A with-object that a script set holding one names no object.
set kem_with_current_objects [list [raw ".motion_set.m\x00x"]]
try {save out.mot}
unset kem_with_current_objects
puts "files: [files]"

puts "-- other words the commands would cut"
try {.motion_set.create [raw "m2\x00"]}
try {.motion_set.m.set_frame_user_tag_value 1 [raw "tag\x00"] v}
try {.widget.createpushbutton [raw "b\x00x"]}
try {.widget.msgbox title [raw "text\x00more"] OK}
try {debug [raw "1\x00"]}
try {.motion_set.members}

puts "-- words that a procedure of Tcl takes go on whole"
set auto_index(nul_length) {proc nul_length {word} {string length $word}}
try {nul_length [raw "a\x00b"]}
try {string length [with .motion_set.m {raw "a\x00b"}]}
