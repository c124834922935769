# A failed read of any member leaves it exactly as it was. Each fixture is
# read into a member, then every truncation of it (its first k lines, k from
# 0 up) is read over it: after each one that fails, the member must be as it
# was (saved again byte for byte, or the same bodies for a model); a
# truncation that reads is followed by the whole file again.
set data $env(ZTCL_TEST_DATA)

proc contents {file} {
  set f [open $file rb]
  set text [read $f]
  close $f
  return $text
}

# What the member holds: its saved file, or for a model its bodies and names.
proc state {member kind} {
  global probdef
  if {$kind eq "bodydef"} {
    file delete state.out
    $member.save state.out $probdef
    return [contents state.out]
  }
  if {$kind eq "model"} {
    set out {}
    foreach path [$member.bodies] {
      lappend out [$path.name] [$path.parent] [$path.center_coordinates]
    }
    return $out
  }
  file delete state.out
  $member.save state.out
  return [contents state.out]
}

# Reads a file into a member; a body definition reads against the problem definition.
proc load {member kind file} {
  global probdef
  if {$kind eq "bodydef"} {
    $member.read $file $probdef
  } else {
    $member.read $file
  }
}

proc check {set kind fixture} {
  global data
  set member [$set.create]
  set lines [split [contents $data/$fixture] "\n"]
  load $member $kind $data/$fixture
  set before [state $member $kind]
  set failed 0
  set changed {}
  for {set k 0} {$k < [llength $lines]} {incr k} {
    set f [open cut.tmp w]
    fconfigure $f -translation binary
    puts -nonewline $f [join [lrange $lines 0 [expr {$k - 1}]] "\n"]
    close $f
    if {[catch {load $member $kind cut.tmp}]} {
      incr failed
      if {[state $member $kind] ne $before} {lappend changed $k}
    } else {
      load $member $kind $data/$fixture
    }
  }
  puts "$fixture: [llength $lines] truncations, $failed failed, changed after: {$changed}"
  $set.destroy [lindex [split $member .] end]
}

check .model_set model model_v2.mdl
check .scaling_set scaling scaling_125.scl
check .motion_set motion motion_take.mot
check .3ddata_set 3ddata 3d_frame7.txt
check .tmf_set tmf tmf_take.tmf
check .probdef_set probdef skeleton.pd
set probdef [.probdef_set.create pd]
$probdef.read $data/skeleton.pd
check .bodydef_set bodydef skeleton.bd

puts "-- a missing INCLUDE keeps the scaling"
set s [.scaling_set.create]
$s.read $data/scaling_125.scl
set before [state $s scaling]
set f [open missing_include.scl w]
puts $f "[string trimright [contents $data/scaling_125.scl]]\nINCLUDE {\n  FILE_NAME: nowhere.scl\n  BODY_ID_OFFSET: 20\n}"
close $f
puts [catch {$s.read missing_include.scl} message]
puts $message
puts [expr {[state $s scaling] eq $before ? "unchanged" : "changed"}]
