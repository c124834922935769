# A short tour of ztcl's object paths. Run it as
#   ztcl examples/tour.tcl [motion name ...]
puts "Running [file tail [info script]] with $argc argument(s): $argv"
puts "Data directory: $env(TORVA_DATA_DIR)"

# Each kind of data has a set under the root; members are named or numbered.
if {$argc > 0} { set names $argv } else { set names {walk run} }
foreach name $names { .motion_set.create $name }
.motion_set.create
puts "Motions: [.motion_set.members]"

# "with" makes a path current, so its methods answer to their bare names.
with .model_set {
  create body
  create
  puts "Models: [members]"
}

.motion_set.destroy [lindex $names 0]
puts "After destroying [lindex $names 0]: [.motion_set.members]"
if {[catch {.model_set.create body} message]} { puts "Creating body twice: $message" }
if {[catch {.main_loop} message]} { puts "The main loop without any window: $message" }
