# Running out of memory while reading a model or a scaling is an error of
# the read: the member keeps what it held and the script goes on. The script
# writes a large model and a large scaling, then runs itself again as "child"
# through sh with the address space limited.
if {[lindex $argv 0] ne "child"} {
  set ztcl [lindex $argv 0]
  set limit [lindex $argv 1]
  # A model whose one vertex group holds 6 million points (over 50 MB).
  set f [open big.mdl w]
  puts $f "Kem Graphic Model File\nv2.00\nBODY {\n  NAME: b\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0 0 0"
  puts $f "    ROTATION: 0 0 0 Z Y X\n  }\n  PARENT_NAME: GLOBAL\n}\nVERTICES {\n  NAME: v\n  COORDINATES {"
  set block [string repeat "    1.5 2.5 3.5\n" 1000]
  for {set i 0} {$i < 6000} {incr i} {
    puts -nonewline $f $block
  }
  puts $f "  }\n}"
  close $f
  # A scaling of 1,000,000 bodies (over 50 MB).
  set f [open big.scl w]
  puts $f "Kem Graphic Scaling File\nv1.00"
  for {set id 1} {$id <= 1000000} {incr id} {
    puts $f "0 0 $id\n0\n1 0 0\n0 1 0\n0 0 1\n1 1 1\n0"
  }
  for {set id 1} {$id <= 1000000} {incr id} {
    puts $f "0 $id\n0 0 0"
  }
  close $f
  puts -nonewline [exec /bin/sh -c {ulimit -v "$1" && shift && exec "$@"} sh $limit $ztcl [info script] child \
                       2>@stderr]
  exit
}

set data $env(ZTCL_TEST_DATA)
foreach {set fixture big} {model_set model_v2.mdl big.mdl scaling_set scaling_125.scl big.scl} {
  puts "-- $big"
  set member [.$set.create]
  $member.read $data/$fixture
  if {$set eq "model_set"} {
    set before [$member.bodies]
  } else {
    $member.save before.out
  }
  puts "error: [catch {$member.read $big} message]"
  puts $message
  if {$set eq "model_set"} {
    puts "bodies kept: [expr {[$member.bodies] eq $before}]"
  } else {
    $member.save after.out
    set a [open before.out]
    set b [open after.out]
    puts "scaling kept: [expr {[read $a] eq [read $b]}]"
    close $a
    close $b
  }
  # Memory is there again for a small read.
  $member.read $data/$fixture
  puts "read again"
}
