# Creating, listing and destroying the members of the data sets.
proc try {script} {
  set code [catch {uplevel 1 $script} result]
  puts "$code: $result"
}
puts "-- automatic names take the first free number"
try {.model_set.create}
try {.model_set.create}
try {.model_set.destroy model1}
try {.model_set.create}
try {.model_set.members}
try {.model_set.destroy .model_set.model1}
try {.model_set.destroy model2}
try {.model_set.members}
puts "-- given names are skipped"
try {.model_set.create model2}
try {.model_set.create}
try {.model_set.create}
try {.model_set.create model2}
puts "-- members in creation order"
try {.motion_set.create b}
try {.motion_set.create a}
try {.motion_set.create c-1_+}
try {.motion_set.members}
try {llength [.motion_set.members]}
try {.motion_set.destroy c-1_+}
puts "-- destroy takes only this set's members"
try {.probdef_set.create}
try {.model_set.destroy .probdef_set.probdef1}
try {.model_set.destroy nosuch}
try {.motion_set.destroy nosuch}
try {.model_set.destroy .model_set.model1.below}
try {.model_set.destroy}
puts "-- members answer for their paths"
try {with .model_set.model1}
try {endwith}
try {with .model_set.nosuch}
try {.model_set.model1.nomethod}
try {with .model_set; create m9}
try {members}
try {endwith}
puts "-- names that no path could reach are refused"
foreach name [list {} a.b . {with blank} "tab\there" "line\nend" " lead" {trail }] {
  try [list .scaling_set.create $name]
}
try {.scaling_set.members}
puts "-- every set"
foreach set {model_set probdef_set bodydef_set motion_set tmf_set 3ddata_set scaling_set} {
  try {.$set.create}
}
try {.probdef_set.destroy .3ddata_set.3ddata1}
try {ProbDefSet:create .model_set}
try {ScalingSet:members .scaling_set extra}
try {.bodydef_set.members}
puts "-- every set refuses a taken name and a missing member, and frees its members"
foreach set {model_set probdef_set bodydef_set motion_set tmf_set 3ddata_set scaling_set} {
  try {.$set.create x}
  try {.$set.create x}
  try {.$set.destroy nosuch}
  foreach member [.$set.members] { catch {.$set.destroy $member} }
  try {.$set.members}
}
puts "-- automatic names around given names and gaps"
try {.model_set.create model2}
try {.model_set.create model01}
try {.model_set.create}
try {.model_set.create}
try {.model_set.destroy model1}
try {.model_set.destroy model3}
try {.model_set.create}
try {.model_set.create}
try {.model_set.create}
foreach member [.model_set.members] { .model_set.destroy $member }
puts "-- calls by path follow members that go and come back"
try {.probdef_set.create pd}
try {.probdef_set.pd.add_sysvar a}
try {.probdef_set.pd.add_sysvar b}
try {ProbDef:last_sys_var_id .probdef_set.pd}
try {.probdef_set.destroy pd}
try {.probdef_set.pd.add_sysvar c}
try {ProbDef:last_sys_var_id .probdef_set.pd}
try {.probdef_set.create pd}
try {.probdef_set.pd.last_sys_var_id}
try {ProbDef:last_sys_var_id .probdef_set.pd}
try {.probdef_set.destroy .probdef_set.pd}
try {.probdef_set.pd.last_sys_var_id}
try {.probdef_set.create pd}
try {.probdef_set.pd.add_sysvar d}
puts "-- calls by path use the class commands as they are now"
try {rename ProbDef:last_sys_var_id saved_last}
try {.probdef_set.pd.last_sys_var_id}
try {info commands .probdef_set*}
try {rename saved_last ProbDef:last_sys_var_id}
try {.probdef_set.pd.last_sys_var_id}
try {proc Object:hello {path} {return "object $path"}}
try {.probdef_set.pd.hello}
try {proc ProbDef:hello {path} {return "probdef $path"}}
try {.probdef_set.pd.hello}
try {rename ProbDef:hello {}}
try {.probdef_set.pd.hello}
try {rename Object:hello {}}
try {.probdef_set.pd.hello}
try {.probdef_set.destroy pd}
