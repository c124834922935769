# The Motion members: reading and saving motion files, frames, timecodes and user tags.
proc try {script} {
  set code [catch {uplevel 1 $script} result]
  puts "$code: $result"
}
set data [file join [file dirname [info script]] data]
.motion_set.create m
puts "-- a new motion has no frames"
try {.motion_set.m.frame_ids}
try {.motion_set.m.frame_exists 1}
try {.motion_set.m.frame_timecode 1}
puts "-- reading a text motion whose last line has no line end"
try {.motion_set.m.read $data/motion_take.mot}
try {.motion_set.m.frame_ids}
try {llength [.motion_set.m.frame_ids]}
puts "-- frame_exists: ids below 1 fail, unknown ids answer 0"
foreach id {0 -3 1 2 5 12 13 10000000 abc 4294967296} {
  try {.motion_set.m.frame_exists $id}
}
puts "-- frame_timecode: the frame's own timecode, colons only"
foreach id {1 5 12 2 x} {
  try {.motion_set.m.frame_timecode $id}
}
puts "-- user tags read from the file, timecode tags among them"
try {.motion_set.m.frame_user_tags 1}
try {.motion_set.m.frame_user_tag_value 1 take}
try {.motion_set.m.frame_user_tag_value 1 {$$tc_cam}}
try {.motion_set.m.frame_user_tag_value 1 nosuch}
try {.motion_set.m.frame_user_tags 5}
puts "-- setting, replacing and removing tags keeps the first-set order"
try {.motion_set.m.set_frame_user_tag_value 5 take 1}
try {.motion_set.m.set_frame_user_tag_value 5 scene 2}
try {.motion_set.m.set_frame_user_tag_value 5 take 3}
try {.motion_set.m.frame_user_tags 5}
try {.motion_set.m.frame_user_tag_value 5 take}
try {.motion_set.m.set_frame_user_tag_value 5 {with blank} x}
try {.motion_set.m.set_frame_user_tag_value 5 {} empty}
try {.motion_set.m.frame_user_tags 5}
try {.motion_set.m.frame_user_tag_value 5 {}}
foreach name {take {with blank} {} nosuch scene} {
  try {.motion_set.m.set_frame_user_tag_value 5 $name {}}
}
try {.motion_set.m.frame_user_tags 5}
try {.motion_set.m.frame_user_tag_value 5 take}
try {.motion_set.m.set_frame_user_tag_value 12 Take A}
try {.motion_set.m.frame_user_tag_value 12 take}
puts "-- per-frame methods need a frame of the id"
try {.motion_set.m.set_frame_user_tag_value 2 take 1}
try {.motion_set.m.set_frame_user_tag_value 0 take 1}
try {.motion_set.m.frame_user_tag_value 13 take}
try {.motion_set.m.frame_user_tags -1}
try {.motion_set.m.frame_user_tags 1.5}
puts "-- argument counts"
try {.motion_set.m.frame_ids 1}
try {.motion_set.m.read}
try {.motion_set.m.set_frame_user_tag_value 1 take}
try {.motion_set.m.frame_timecode 1 2}
puts "-- failed reads leave the motion as it was"
try {.motion_set.m.read nosuch.mot}
try {.motion_set.m.read $data/motion_not_a_motion.mot}
try {.motion_set.m.frame_ids}
try {.motion_set.m.frame_user_tag_value 12 Take}
puts "-- saving compressed, then reading by the plain name"
try {.motion_set.m.save [pwd]/copy.mot.gz}
try {file exists copy.mot}
try {.motion_set.create n}
try {.motion_set.n.read copy.mot}
try {.motion_set.n.frame_ids}
try {.motion_set.n.frame_user_tags 1}
try {.motion_set.n.frame_user_tag_value 12 Take}
try {.motion_set.n.frame_timecode 5}
try {.motion_set.n.frame_timecode 12}
puts "-- saving where no file can be made"
try {.motion_set.m.save [pwd]/nodir/copy.mot}
puts "-- a value a float cannot hold, or no number, says which and where"
foreach value [list 1e39 -1e39 1e400 x nan inf -Infinity {} 1.2.3 0x10 "a\\b\x1b\u0085"] {
  set f [open [pwd]/far.mot w]
  fconfigure $f -encoding utf-8
  puts $f "Kem System Variable File\nv1.00\n2\n2"
  puts $f " Results for frame 1\n    Value      #   Description\n    0.5 1\n    0.5 2"
  puts -nonewline $f " Results for frame 7\n    Value      #   Description\n    0.5 1\n    $value 2\n"
  close $f
  try {.motion_set.n.read [pwd]/far.mot}
}
try {.motion_set.n.frame_ids}
