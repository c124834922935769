# The 3DData members: point queries, adding points, the 3D point results file,
# and the object arguments of generate and calc_predicted.
proc try {script} {
  set code [catch {uplevel 1 $script} result]
  puts "$code: $result"
}
set data [file join [file dirname [info script]] data]
.3ddata_set.create d
puts "-- a new object has no points"
try {.3ddata_set.d.num_points}
try {.3ddata_set.d.has_point 1}
try {.3ddata_set.d.point 1}
puts "-- add_point grows the table with empty slots"
try {.3ddata_set.d.add_point 5 {1 2 3}}
try {.3ddata_set.d.num_points}
try {.3ddata_set.d.has_point 3}
try {.3ddata_set.d.has_point 5}
try {.3ddata_set.d.has_point 6}
try {.3ddata_set.d.point 5}
try {.3ddata_set.d.point 3}
try {.3ddata_set.d.point 6}
try {.3ddata_set.d.add_point 5 {4 5 6}}
try {.3ddata_set.d.point 5}
try {.3ddata_set.d.add_point 2 {0.1 -2.5e-7 1234567.8}}
try {.3ddata_set.d.point 2}
try {.3ddata_set.d.num_points}
puts "-- ids below 1 and words that are no integer"
foreach method {has_point point} {
  foreach id {0 -2 abc} {
    try {.3ddata_set.d.$method $id}
  }
}
try {.3ddata_set.d.add_point 0 {1 2 3}}
try {.3ddata_set.d.add_point -4 {1 2 3}}
try {.3ddata_set.d.add_point abc {1 2 3}}
puts "-- positions that do not parse leave the table alone"
try {.3ddata_set.d.add_point 7 {1 2}}
try {.3ddata_set.d.add_point 7 {1 2 3 4}}
try {.3ddata_set.d.add_point 7 {1 a 3}}
try {.3ddata_set.d.add_point 7 "\{1 2 3"}
try {.3ddata_set.d.add_point 7}
try {.3ddata_set.d.num_points}
puts "-- an id past the limit or a value beyond single precision is refused"
try {.3ddata_set.d.add_point 100001 {1 2 3}}
try {.3ddata_set.d.add_point 2147483647 {1 2 3}}
try {.3ddata_set.d.add_point 7 {1e39 0 0}}
try {.3ddata_set.d.add_point 7 {0 0 -1e300}}
try {.3ddata_set.d.num_points}
try {.3ddata_set.d.has_point 2147483647}
try {.3ddata_set.d.point 2147483647}
try {.3ddata_set.create big}
try {.3ddata_set.big.add_point 100000 {1 2 3}}
try {.3ddata_set.big.num_points}
try {.3ddata_set.big.has_point 99999}
puts "-- saving and reading back"
try {.3ddata_set.d.save saved.txt}
puts [read [set f [open saved.txt]]][close $f]
try {.3ddata_set.create e}
try {.3ddata_set.e.read saved.txt}
try {.3ddata_set.e.num_points}
try {.3ddata_set.e.point 5}
try {.3ddata_set.e.has_point 3}
try {.3ddata_set.d.save [pwd]/nodir/saved.txt}
puts "-- reading a file whose last line has no line end, points in any order"
try {.3ddata_set.e.read $data/3d_frame7.txt}
try {.3ddata_set.e.num_points}
foreach id {1 2 3 6} {
  try {.3ddata_set.e.point $id}
}
puts "-- a file that cannot be opened leaves the points; a bad one clears them"
try {.3ddata_set.e.read nosuch.txt}
try {.3ddata_set.e.num_points}
try {.3ddata_set.e.read $data/3d_short_point.txt}
try {.3ddata_set.e.num_points}
try {.3ddata_set.e.read $data/3d_frame7.txt}
try {.3ddata_set.e.read $data/3d_huge_id.txt}
try {.3ddata_set.e.num_points}
puts "-- generate: no object is raw data"
try {.3ddata_set.d.generate raw globs 1 calib}
try {.3ddata_set.d.generate .3ddata_set.nosuch globs 1 calib}
try {.3ddata_set.d.generate .3ddata_set.e .3ddata_set.e 1 .3ddata_set.e}
try {.3ddata_set.d.generate a b c}
puts "-- calc_predicted checks its objects, its frame and the motion"
try {.probdef_set.create p}
try {.bodydef_set.create b}
try {.motion_set.create m}
try {.motion_set.m.read $data/motion_take.mot}
try {.3ddata_set.d.calc_predicted p b m 1}
try {.3ddata_set.d.calc_predicted .probdef_set.nosuch .bodydef_set.b .motion_set.m 1}
try {.3ddata_set.d.calc_predicted .motion_set.m .bodydef_set.b .motion_set.m 1}
try {.3ddata_set.d.calc_predicted .probdef_set.p .probdef_set.p .motion_set.m 1}
try {.3ddata_set.d.calc_predicted .probdef_set.p .bodydef_set.b .3ddata_set.d 1}
try {.3ddata_set.d.calc_predicted .probdef_set.p .bodydef_set.b .motion_set.m one}
foreach frame {0 -1 2 13} {
  try {.3ddata_set.d.calc_predicted .probdef_set.p .bodydef_set.b .motion_set.m $frame}
}
try {.3ddata_set.d.calc_predicted .probdef_set.p .bodydef_set.b .motion_set.m 5}
try {.3ddata_set.d.calc_predicted .probdef_set.p .bodydef_set.b .motion_set.m}
try {.3ddata_set.d.num_points}
try {.3ddata_set.d.point 5}
