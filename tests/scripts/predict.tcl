# 3DData calc_predicted: the predicted marker positions of one motion frame,
# and the checks that leave the points as they were.
proc try {script} {
  set code [catch {uplevel 1 $script} result]
  puts "$code: $result"
}
proc points {object} {
  set n [$object.num_points]
  puts "$n points"
  for {set i 1} {$i <= $n} {incr i} {
    puts "  $i: [$object.point $i]"
  }
}
# A body definition member with the bodies and the real markers' local positions.
proc bodydef {name bodies markers} {
  set b [.bodydef_set.create $name]
  foreach body $bodies {$b.add_body $body}
  foreach marker $markers {$b.add_real_marker $marker}
  return $b
}
set data [file join [file dirname [info script]] data]
set p [.probdef_set.create p]
$p.read $data/predict.pd
set m [.motion_set.create m]
$m.read $data/predict.mot
set d [.3ddata_set.create d]
set b [bodydef b {Root Child Other} {{1 2 3} {1 0 0} {0 0 5}}]

puts "-- Root moves along X by variable 1, Child turns about Z by variable 2,"
puts "-- Other is a second root moved along Y by variable 3"
try {$d.calc_predicted $p $b $m 1}
points $d
try {$d.calc_predicted $p $b $m 4}
points $d
try {$d.save predicted.txt}
puts -nonewline [read [set f [open predicted.txt]]][close $f]

puts "-- base poses from a body definition file: Root raised by 1, Child turned"
puts "-- a quarter about Z and moved 1 along Y"
set posed [.bodydef_set.create posed]
try {$posed.read $data/predict_posed.bd $p}
try {$d.calc_predicted $p $posed $m 1}
points $d

puts "-- a marker id that no marker has predicts the origin"
set gap [.probdef_set.create gap]
$gap.read $data/predict_gap.pd
set gapb [.bodydef_set.create gapb]
$gapb.read $data/predict_gap.bd $gap
try {$d.calc_predicted $gap $gapb $m 1}
points $d

puts "-- failures leave the points as they were"
try {$d.calc_predicted $p $b $m 0}
try {$d.calc_predicted $p $b $m 2}
set m12 [.motion_set.create m12]
$m12.read $data/predict_12.mot
try {$d.calc_predicted $p $b $m12 1}
try {$d.calc_predicted $p [bodydef fewer {Root Child Other} {{1 2 3} {1 0 0}}] $m 1}
try {$d.calc_predicted $p [bodydef extra {Root Child Other Z} {{1 2 3} {1 0 0} {0 0 5}}] $m 1}
set big [.probdef_set.create big]
$big.read $data/predict_big_id.pd
try {$d.calc_predicted $big [bodydef bigb {Root} {{1 0 0} {0 1 0}}] $m 1}
points $d
