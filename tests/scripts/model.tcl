# The Model members: graphic model files, their bodies and the Body sub-objects.
proc try {script} {
  set code [catch {uplevel 1 $script} result]
  puts "$code: $result"
}
proc show {m} {
  foreach method {num_bodies body_ids} {
    puts "$method: [$m.$method]"
  }
  puts -nonewline "bodies:\n[$m.bodies]"
}
set data $env(ZTCL_TEST_DATA)
set m [.model_set.create m1]

puts "-- a new model has no bodies"
show $m
try {$m.body0.name}
puts "-- reading a version-2 model: 0 > 1 > {2 > 6, 5 > 4}"
try {$m.read $data/model_v2.mdl}
show $m
puts "-- the bodies by id"
foreach id {0 1 2 4 5 6} {
  set b $m.body$id
  puts "$id: [$b.name] id [$b.id] centre [$b.center_coordinates]\
        parent {[$b.parent]} children {[$b.children]} descendants {[$b.descendants_ids]}"
}
puts "-- body paths: an id below the model, a child number below a body"
foreach p {body05 body3 body7 body bodyx body5x body-1 body1.body2 body1.body1.body1 body1.body3 body1.body0 body5.x} {
  try {$m.$p.id}
}
try {$m.body3.name}
try {Body:name $m.body5}
try {Model:body_ids $m.body5}
try {$m.body5.nosuch}
puts "-- related bodies of a nested path are named under the model"
try {$m.body1.body2.parent}
try {$m.body1.body1.children}
try {$m.body1.body2.body1.parent}
puts "-- argument counts"
foreach method {name center_coordinates id descendants_ids children parent} {
  try {$m.body1.$method x}
}
try {$m.num_bodies x}
try {$m.read}
puts "-- a member named like a body keeps its own path"
set b [.model_set.create body1]
try {$b.read $data/model_v2.mdl}
try {$b.body1.children}
try {$b.body1.body1.parent}
try {$b.body1.body2.children}
puts "-- a missing file leaves the model as it was"
try {$m.read missing.mdl}
show $m
puts "-- a failed read leaves it as it was"
try {$m.read $data/model_v25.mdl}
show $m
try {$m.body0.name}
