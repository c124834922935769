# Under a plain `ulimit -f` (64 blocks of 512 bytes), with SIGXFSZ at its
# default action as ztcl starts: a write to a channel past the limit fails
# with a Tcl error, and so does a save, plain or through a compressor, naming
# the file and the cause, its temporary file gone and the old file as it
# was; the script goes on. A program it starts is ended by the signal. The
# ztcl is started through Python with every signal at its default action,
# whatever the test runner left.
source [file join [file dirname [info script]] signal_run.tcl]
lassign $argv ztcl python
set dir [makeSaver too_large {
  lassign $argv dir data
  # Hex digits no compressor shrinks below the limit.
  expr {srand(7)}
  proc noise {} {
    set text ""
    for {set i 0} {$i < 10000} {incr i} {
      append text [format %08x [expr {int(rand() * 0xffffffff)}]]
    }
    return $text
  }
  proc try {script} {
    catch {uplevel 1 $script} result
    puts [regsub -all {file[0-9]+} [string map [list $::dir DIR \n " | "] $result] fileN]
  }
  # A channel, before any save.
  set f [open $dir/channel.txt w]
  try {puts $f [noise]}
  try {close $f}
  .tmf_set.create t
  .tmf_set.t.set v old
  .tmf_set.t.save $dir/take.tmf
  .tmf_set.t.set v [noise]
  try {.tmf_set.t.save $dir/take.tmf}
  .motion_set.create m
  .motion_set.m.read $data/motion_take.mot
  .motion_set.m.save $dir/take.mot
  .motion_set.m.save $dir/take.mot.gz
  .motion_set.m.set_frame_user_tag_value 1 noise [noise]
  try {.motion_set.m.save $dir/take.mot}
  try {.motion_set.m.save $dir/take.mot.gz}
  # The programs it starts have SIGXFSZ at its default action, as under
  # tclsh: a write past the limit ends them.
  proc fileSizeSignal {status} {
    set how default
    foreach {name mask} [string map {: ""} $status] {
      if {("0x$mask" >> 24) & 1} { set how [dict get {SigIgn ignored SigCgt caught} $name] }
    }
    return $how
  }
  set f [open /proc/self/status]
  set own [fileSizeSignal [join [regexp -all -inline -line {^Sig(?:Ign|Cgt):.*$} [read $f]]]]
  close $f
  puts "SIGXFSZ: ztcl $own, child [fileSizeSignal [exec grep -E {^Sig(Ign|Cgt):} /proc/self/status]]"
  try {exec head -c 100000 /dev/zero > $dir/exec.txt}
  try {close [open "|head -c 100000 /dev/zero > $dir/pipe.txt" w]}
  puts "went on"
}]
set data [file join [file dirname [info script]] data]
set saver [open |[list $python -c $waitingLauncher /bin/sh -c {ulimit -f 64; exec "$@"} sh \
                     $ztcl $dir/saver.tcl $dir $data 2>@1] r]
gets $saver
set lines [split [string trim [read $saver]] \n]
close $saver
puts [join [lrange $lines 0 end-1] \n]
puts "ztcl: [lindex $lines end]"
puts "files: [lsort [concat [glob -nocomplain -tails -directory $dir -types f *]\
                            [glob -nocomplain -tails -directory $dir -types {f hidden} *]]]"
# What each target holds now.
proc held {script} {
  if {[catch {uplevel 1 $script} result]} { return [string map [list $::dir DIR] [lindex [split $result \n] 0]] }
  return $result
}
.tmf_set.create back
puts "take.tmf: [held {.tmf_set.back.read $dir/take.tmf; list v [.tmf_set.back.value v]}]"
foreach name {take.mot take.mot.gz} {
  .motion_set.create back
  puts "$name: [held {
    .motion_set.back.read $dir/$name
    list [llength [.motion_set.back.frame_ids]] frames, tags [.motion_set.back.frame_user_tags 1]
  }]"
  .motion_set.destroy back
}
