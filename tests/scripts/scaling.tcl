# The Scaling members: graphic scaling files, their bodies and the ScalingBody sub-objects.
proc try {script} {
  set code [catch {uplevel 1 $script} result]
  puts "$code: $result"
}
proc show {s} {
  foreach m {num_bodies highest_body_id body_ids} {
    puts "$m: [$s.$m]"
  }
  puts -nonewline "bodies:\n[$s.bodies]"
}
set data $env(ZTCL_TEST_DATA)
set s [.scaling_set.create s]

puts "-- a new scaling is empty"
show $s
try {$s.bodies}
foreach p {body0 body1 body} {
  try {$s.$p.id}
}
puts "-- reading bodies 1, 2 and 5"
try {$s.read $data/scaling_125.scl}
show $s
puts "-- body paths: the whole rest of the component is a decimal number"
foreach p {body1 body05 body2 body+5 body body3 bodyx body5x body6 body100 body-1 Body5 body5.body1 body5.x} {
  try {$s.$p.id}
}
try {ScalingBody:id $s.body2}
try {Scaling:num_bodies $s.body2}
try {$s.body5.nosuch}
puts "-- argument counts"
try {$s.body5.id 1}
try {$s.body5.set_id}
try {$s.num_bodies 1}
try {$s.remove_body}
puts "-- set_id: refused ids change nothing"
foreach id {5 0 -2 1 2 x 1.5 1000001 2000000000} {
  try {$s.body5.set_id $id}
}
show $s
puts "-- set_id moves the scaling; the recorded count stays"
try {$s.body5.set_id 9}
try {$s.body9.id}
try {$s.body5.id}
show $s
puts "-- remove_body"
foreach id {2 2 -1 3 100 x} {
  try {$s.remove_body $id}
}
show $s
puts "-- saving writes the file layout; reading it back gives the same bodies"
try {$s.save [pwd]/copy.scl}
set f [open copy.scl]
puts -nonewline [read $f]
close $f
set t [.scaling_set.create t]
try {$t.read [pwd]/copy.scl}
show $t
puts "-- failed reads and saves leave the scaling as it was"
try {$t.read missing.scl}
try {$t.read $data/scaling_v15.scl}
try {$t.save [pwd]/nodir/copy.scl}
show $t
puts "-- included files are merged under their offset"
set i [.scaling_set.create i]
try {$i.read $data/scaling_include.scl}
show $i
try {$i.save [pwd]/merged.scl}
set f [open merged.scl]
puts [string match *INCLUDE* [read $f]]
close $f
