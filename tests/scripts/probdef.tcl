# The ProbDef methods: reading and saving, counts and names, and the changes.
proc try {script} {
  set code [catch {uplevel 1 $script} result]
  puts "$code: $result"
}
proc counts {pd} {
  foreach m {last_sys_var_id real_marker_count marker_count body_names} {
    puts "$m: [$pd.$m]"
  }
}
set data $env(ZTCL_TEST_DATA)

puts "-- a new definition is empty"
set pd [.probdef_set.create]
counts $pd
try {$pd.add_sysvar {Hips tx}}
try {$pd.add_sysvar {  two  blanks  }}
try {$pd.last_sys_var_id}
try {$pd.add_body_map Hips ReferenceSystemZero 1}
try {$pd.add_real_marker Hips 1}

puts "-- reading replaces the definition"
try {$pd.read $data/skeleton.pd}
counts $pd

puts "-- bodies"
foreach args {
  {Chest Spine 3}
  {Chest Spine 4}
  {Neck Nope 4}
  {Neck Chest 2}
  {Hips Nope x}
  {Neck Chest 99999999999}
} {
  try {$pd.add_body_map {*}$args}
}
try {$pd.body_names}
try {$pd.add_body_map {with blank} Chest 5}
try {$pd.body_names}

puts "-- system variables"
try {$pd.add_sysvar {Chest rx}}
try {$pd.last_sys_var_id}

puts "-- real markers"
foreach args {{Nope 1} {Chest abc} {Chest 1e300} {Chest 0.5}} {
  try {$pd.add_real_marker {*}$args}
}
try {$pd.real_marker_count}
try {$pd.marker_count}

puts "-- transformation maps"
foreach args {{Hips 1} {Hips 2} {Spine 6} {Chest 6} {Hips 0} {Hips 7} {Hips x} {Hips 99999999999} {Nope 1}} {
  try {$pd.transform_map {*}$args}
}
foreach args {
  {Chest 6 4}
  {Chest 1 99}
  {Chest 2 -1}
  {Chest 3 x}
  {Chest 3 -2}
  {Chest 3 1000001}
  {Nope 1 1}
  {Chest x 1}
  {Chest 9 1}
} {
  try {$pd.set_transform_map {*}$args}
  try {$pd.transform_map {*}[lrange $args 0 1]}
}

puts "-- saving"
# Transformation 1 of Chest follows a system variable that does not exist.
try {$pd.save refused.pd}
try {file exists refused.pd}
try {$pd.set_transform_map Chest 1 0}
try {$pd.save saved.pd}
set copy [.probdef_set.create]
try {$copy.read saved.pd}
counts $copy
foreach body {Hips Spine Chest} {
  set maps {}
  foreach n {1 2 3 4 5 6} { lappend maps [$copy.transform_map $body $n] }
  puts "$body: $maps"
}
# The real marker added with weight 0.5.
set f [open saved.pd]
foreach line [split [read $f] \n] {
  if {[string match "*0.500*Chest*" $line]} { puts "marker: [string trim $line]" }
}
close $f

puts "-- includes are merged"
try {$copy.read $data/with_include.pd}
counts $copy

puts "-- failures keep what they can"
try {$pd.read missing.pd}
try {$pd.body_names}
try {$pd.save nodir/x.pd}
try {$copy.read $data/skeleton.bd}
try {$copy.body_names}

puts "-- ids stay in the range the file holds"
try {$copy.read $data/max_ids.pd}
try {$copy.add_sysvar More}
try {$copy.add_real_marker Hips 1}
counts $copy

puts "-- argument counts"
try {$pd.read}
try {$pd.save a b}
try {$pd.marker_count extra}
try {$pd.add_body_map a b}
try {$pd.add_real_marker a}
try {$pd.set_transform_map a b}
try {$pd.transform_map a}
try {ProbDef:body_names .probdef_set}
