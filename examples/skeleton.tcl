# Loads a problem definition and the body definition made for it, prints a
# summary, adds a marker and saves copies. Run it as
#   ztcl examples/skeleton.tcl [output directory]
# The copies go into the output directory, a new temporary one when none is given.
set here [file dirname [info script]]
if {$argc > 0} {
  set out [lindex $argv 0]
} else {
  set tmp [expr {[info exists env(TMPDIR)] ? $env(TMPDIR) : "/tmp"}]
  set out [file join $tmp ztcl-example-[pid]]
}
file mkdir $out

# Each kind of data has a set under the root; a member holds one definition.
set pd [.probdef_set.create skeleton]
$pd.read [file join $here data skeleton.pd]
puts "Problem definition $pd"
puts "  bodies: [$pd.body_names]"
puts "  system variables: [$pd.last_sys_var_id]"
puts "  markers: [$pd.marker_count], real ones: [$pd.real_marker_count]"
foreach body [$pd.body_names] {
  set maps {}
  foreach n {1 2 3 4 5 6} { lappend maps [$pd.transform_map $body $n] }
  puts "  $body: transformations 1-6 follow system variables $maps"
}

# A body definition is read against the problem definition it belongs to.
set bd [.bodydef_set.create]
$bd.read [file join $here data skeleton.bd] $pd
puts "Body definition $bd read against $pd"

# One more real marker, on the head, in both definitions.
$pd.add_real_marker Head 0.5
$bd.add_real_marker {0 12.5 4}
puts "With a new head marker: [$pd.real_marker_count] real markers of [$pd.marker_count]"

$pd.save [file join $out skeleton.pd]
$bd.save [file join $out skeleton.bd] $pd

# The copies read back like the originals.
set copy [.probdef_set.create]
$copy.read [file join $out skeleton.pd]
[.bodydef_set.create].read [file join $out skeleton.bd] $copy
puts "Copies read back: [$copy.marker_count] markers on [$copy.body_names]"
puts "Copies saved in $out"
