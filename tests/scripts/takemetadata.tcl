# The TakeMetaData members: tag values by path, counting tags, and the take meta data file.
proc try {script} {
  set code [catch {uplevel 1 $script} result]
  puts "$code: $result"
}
proc show {path} {
  set code [catch {.tmf_set.t.value $path} result]
  puts "$code: \[$result\]"
}
set data [file join [file dirname [info script]] data]
.tmf_set.create t
puts "-- a value tag, and its block written as text"
try {.tmf_set.t.set camera.lens 35}
show camera.lens
show camera
try {.tmf_set.t.num_tag_instances camera}
try {.tmf_set.t.num_tag_instances camera.lens}
puts "-- a value replaces the children of a block"
try {.tmf_set.t.set camera x}
show camera
show camera.lens
try {.tmf_set.t.set camera {}}
try {.tmf_set.t.num_tag_instances camera}
puts "-- the empty value removes the tag and the blocks it leaves empty"
try {.tmf_set.t.set camera.lens 35}
try {.tmf_set.t.set camera.lens {}}
try {.tmf_set.t.num_tag_instances camera}
show camera
puts "-- numbered instances are appended up to the one named"
try {.tmf_set.t.set camera2.lens 50}
try {.tmf_set.t.num_tag_instances camera}
show camera1
show camera2
show camera2.lens
try {.tmf_set.t.num_tag_instances camera3.lens}
try {.tmf_set.t.num_tag_instances camera2.lens}
try {.tmf_set.t.num_tag_instances camera2}
try {.tmf_set.t.num_tag_instances {}}
puts "-- paths that name nothing"
show nosuch
show camera3
show camera2.lens.deeper
show {}
try {.tmf_set.t.num_tag_instances camera}
puts "-- huge instance numbers and deep paths fail and change nothing"
try {.tmf_set.t.set camera1000000000.lens 1}
try {.tmf_set.t.set camera2.lens7000000 1}
try {.tmf_set.t.set camera99999999999999999999 1}
try {.tmf_set.t.set [join [lrepeat 101 a] .] 1}
try {.tmf_set.t.set [string repeat a. 100] 1}
try {.tmf_set.t.num_tag_instances camera}
show camera2
puts "-- the highest instance number is taken"
try {.tmf_set.create many}
try {.tmf_set.many.set camera10000 1}
try {.tmf_set.many.num_tag_instances camera}
try {.tmf_set.many.set camera10001 1}
try {.tmf_set.many.num_tag_instances camera}
try {.tmf_set.destroy many}
puts "-- values with line breaks"
try {.tmf_set.t.set take.note "one\ntwo"}
show take.note
show take
puts "-- argument counts"
try {.tmf_set.t.set a}
try {.tmf_set.t.value}
try {.tmf_set.t.num_tag_instances a b}
try {.tmf_set.t.nosuch}
puts "-- saving writes the header and the tags"
try {.tmf_set.t.save saved.tmf}
puts -nonewline [read [set f [open saved.tmf]]][close $f]
try {.tmf_set.t.save [pwd]/nodir/saved.tmf}
puts "-- reading replaces the tree"
try {.tmf_set.create r}
try {.tmf_set.r.set old 1}
try {.tmf_set.r.read $data/tmf_take.tmf}
try {.tmf_set.r.value old}
try {.tmf_set.r.value session}
try {.tmf_set.r.value camera2.lens}
try {.tmf_set.r.value camera.position}
try {.tmf_set.r.num_tag_instances camera}
try {.tmf_set.r.num_tag_instances take.actor}
try {.tmf_set.r.value note}
try {.tmf_set.r.value take}
try {.tmf_set.r.value take.actor.name}
puts "-- what save writes, read reads back"
try {.tmf_set.create w}
try {.tmf_set.w.set session {Monday, late}}
try {.tmf_set.w.set camera1.lens 35}
try {.tmf_set.w.set camera2.lens 50}
try {.tmf_set.w.set take.actor.name Ada}
try {.tmf_set.w.set take.note "one\ntwo\nthree"}
try {.tmf_set.w.save written.tmf}
try {.tmf_set.create s}
try {.tmf_set.s.read written.tmf}
foreach path {session camera1.lens camera2.lens take.actor.name take.note} {
  try {.tmf_set.s.value $path}
}
try {.tmf_set.s.num_tag_instances camera}
puts "-- failed reads"
try {.tmf_set.r.read nosuch.tmf}
try {.tmf_set.r.value session}
try {.tmf_set.r.read $data/tmf_bad_header.tmf}
try {.tmf_set.r.value session}
try {.tmf_set.r.read $data/tmf_v2.tmf}
