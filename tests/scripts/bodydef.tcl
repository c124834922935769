# The BodyDef methods: reading and saving against a problem definition, and the changes.
proc try {script} {
  set code [catch {uplevel 1 $script} result]
  puts "$code: $result"
}
proc show {file} {
  set f [open $file]
  puts -nonewline [read $f]
  close $f
}
set data $env(ZTCL_TEST_DATA)
set pd [.probdef_set.create]
$pd.read $data/skeleton.pd
set bd [.bodydef_set.create]
.motion_set.create m

puts "-- the problem definition is a ProbDef member by its absolute path"
foreach probdef {probdef1 .probdef_set.nosuch .bodydef_set.bodydef1 .motion_set.m .probdef_set} {
  try {$bd.read $data/skeleton.bd $probdef}
  try {$bd.save never.bd $probdef}
}
try {file exists never.bd}

puts "-- reading and saving round-trip"
try {$bd.read $data/skeleton.bd .probdef_set.probdef1}
try {$bd.save first.bd $pd}
set copy [.bodydef_set.create]
try {$copy.read first.bd $pd}
try {$copy.save second.bd $pd}
set f [open first.bd]; set first [read $f]; close $f
set f [open second.bd]; set second [read $f]; close $f
puts "same text: [expr {$first eq $second}]"

puts "-- real markers"
foreach position {{1 2} {x 2 3} {1,2,3} {} {1 2 3 4} {1.2.3 4} {1 2-3 4} {0 inf 0} {7 8 9} "  -1.5 0 2.25  \n  "
                  {+1 0x10 .5}} {
  try {$bd.add_real_marker $position}
}
try {$bd.save markers.bd $pd}
show markers.bd
set fresh [.bodydef_set.create]
try {$fresh.add_real_marker {1 2 3}}
try {$fresh.add_real_marker {4 5 6}}
try {$fresh.add_body Hips}
try {$fresh.add_body Hips}
try {$fresh.save fresh.bd [.probdef_set.create]}
try {$fresh.save fresh.bd $pd}
show fresh.bd

puts "-- failures"
try {$copy.read $data/skeleton.bd [.probdef_set.create empty]}
try {$copy.save empty.bd $pd}
show empty.bd
try {$copy.read missing.bd $pd}
try {$copy.read $data/skeleton.pd $pd}
try {$copy.save nodir/x.bd $pd}

puts "-- ids stay in the range the file holds"
try {$copy.read $data/max_ids.bd [.probdef_set.create max]}
try {.probdef_set.max.read $data/max_ids.pd}
try {$copy.read $data/max_ids.bd .probdef_set.max}
try {$copy.add_real_marker {1 2 3}}
try {$copy.save max.bd .probdef_set.max}
show max.bd

puts "-- argument counts"
try {$bd.read a}
try {$bd.save a b c}
try {$bd.add_body}
try {$bd.add_real_marker 1 2 3}
try {BodyDef:add_body .bodydef_set x}
