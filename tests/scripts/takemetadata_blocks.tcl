# Blocks of a take meta data file whose name ends in a number: "cam2 {" is the
# second cam, as the value line "cam2: x" and the path cam2 are. Each file is
# read, asked for a path and the instances of a name, saved, and read back;
# an instance number past the limit is refused as in a value line.
proc try {script} {
  set code [catch {uplevel 1 $script} result]
  puts "$code: $result"
}
set header "Torva Studios Take Meta Data File\nv1.00\n"
.tmf_set.create t
.tmf_set.create back
set cases {
  {cam2 {
  lens: wide
}} cam2.lens cam
  {cam {
  lens: a
}
cam2 {
  iris: 2
}} cam2.iris cam
  {cam2 {
  a: 1
  b: 1
}
cam2 {
  b: 2
}} cam2 cam
  {cam2 {
  lens: x
}
cam {
  lens: y
}} cam3.lens cam
  {cam1 {
  lens: first
}} cam.lens cam
  {note2: v
note2 {
  a: 1
}} note2.a note
  {take2 {
  cam3 {
    lens: x
  }
}} take2.cam3.lens take2.cam
  {cam0 {
  a: 1
}
007 {
  a: 2
}} 007.a cam0
  {cam10001 {
  a: 1
}} cam10001.a cam
}
foreach {text path name} $cases {
  puts "== [join [split $text \n] { | }]"
  set f [open in.tmf w]
  puts -nonewline $f "$header$text\n"
  close $f
  if {[catch {.tmf_set.t.read in.tmf} result]} {
    puts "1: $result"
    continue
  }
  try [list .tmf_set.t.value $path]
  try [list .tmf_set.t.num_tag_instances $name]
  try {.tmf_set.t.save out.tmf}
  set f [open out.tmf]
  puts -nonewline [string range [read $f] [string length $header] end]
  close $f
  try {.tmf_set.back.read out.tmf}
  try [list .tmf_set.back.value $path]
  try [list .tmf_set.back.num_tag_instances $name]
}
