# A model whose bodies form one chain 100,000 deep is
# read and used under a 1 MB stack: no walk over the body tree may recurse
# once per level (that leaves about 10 bytes a level, less than any call
# takes: its return address and saved frame pointer alone are 16). The script
# writes the files, then runs itself again as "child" through sh with the
# stack limited.
set depth 100000
if {[lindex $argv 0] ne "child"} {
  set ztcl [lindex $argv 0]
  set f [open chain_v2.mdl w]
  puts $f "Kem Graphic Model File\nv2.00\nCOMBINE_VERTEX_NORMALS: TRUE"
  puts $f "BODY {\n  NAME: b1\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0 1 0\n    ROTATION: 0 0 0 Z Y X\n  }\n  PARENT_NAME: GLOBAL\n}"
  for {set i 2} {$i <= $depth} {incr i} {
    puts $f "BODY {\n  NAME: b$i\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0 1 0\n    ROTATION: 0 0 0 Z Y X\n  }\n  PARENT_NAME: b[expr {$i - 1}]\n}"
  }
  puts $f "MATERIAL {\n  NAME: skin\n}\nVERTICES {\n  NAME: v\n  COORDINATES {\n    0 0 0\n    2 0 0\n    0 4 0\n  }\n}"
  puts $f "GEOMETRY {\n  BODY: b$depth\n  VERTICES: v\n  MATERIAL_GROUP {\n    MATERIAL: skin\n    POLYGONS {\n      1 2 3\n    }\n  }\n}"
  close $f
  puts -nonewline [exec /bin/sh -c {ulimit -s 1024 && exec "$@"} sh $ztcl [info script] child 2>@stderr]
  exit
}

set m [.model_set.create deep]
foreach file {chain_v2.mdl} {
  puts "-- $file"
  $m.read $file
  puts "bodies: [$m.num_bodies]"
  set deepest $m.body$depth
  puts "deepest: [$deepest.name] parent [$deepest.parent] centre [$deepest.center_coordinates]"
  puts "below the first: [llength [$m.body1.descendants_ids]]"
}
puts "-- a failed read of the chain keeps the process"
set f [open chain_v2.mdl a]
puts $f "GEOMETRY {\n  BODY: nobody\n}"
close $f
puts [catch {$m.read chain_v2.mdl} message]
puts $message
