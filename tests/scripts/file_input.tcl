# What the readers do with hostile input, the way a user meets it: a message
# quotes at most 200 characters of a file, and what is not a regular file is
# refused at once.
proc try {script} {
  set code [catch {uplevel 1 $script} result]
  puts "$code: $result"
}
proc writeFile {name text} {
  set f [open $name w]
  puts -nonewline $f $text
  close $f
}
set long [string repeat x 50000]
puts "-- a 50000-character line is quoted by its first 200 characters"
writeFile long.tmf "Torva Studios Take Meta Data File\nv1.00\n$long\n"
.tmf_set.create t
try {.tmf_set.t.read long.tmf}
writeFile long.pd "Kem Problem Definition File\nv1.00\n  0    # of variables\n  0    # of bodies\n  0\n  0\n  0\n  0\n$long {\n}\n"
.probdef_set.create p
try {.probdef_set.p.read long.pd}
puts "-- a pipe, a device and a directory are no data files"
exec mkfifo pipe.tmf
foreach name {pipe.tmf /dev/zero .} {
  try {.tmf_set.t.read $name}
  try {.probdef_set.p.read $name}
}
