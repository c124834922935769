# Words that a script or a file gave show in messages with their control
# characters (0x00 to 0x1f, 0x7f, and U+0080 to U+009F as UTF-8 or as a lone
# byte) and their backslashes escaped, and at most 200 bytes of them (then
# "..."); UTF-8 above U+009F shows as it is.
fconfigure stdout -encoding utf-8
proc try {script} {
  set code [catch {uplevel 1 $script} result]
  puts "$code: $result"
}
puts "-- words the dispatcher does not know"
# A member name may hold a control character.
.motion_set.create "x\x01y"
foreach word [list ".nosuch\x1b\[2J" ".motion_set.x\x01y.nosuch" ".a\rb" {.a\rb} ".c1\u0085\u009b\[2J" \
                  ".caf\u00e9\u00a0\u20ac" ".[string repeat n 300]" ".[string repeat n 198]\u0085"] {
  try [list $word]
}
foreach word [list "no\x1bsuch" {no\such} ".no\x7fsuch"] {
  try [list with $word]
}
try [list Motion:frame_ids ".no\x01such"]
try [list Motion:frame_ids "[string repeat p 300]"]

puts "-- words of a file"
set header "Torva Studios Take Meta Data File\nv1.00\n"
.tmf_set.create t
foreach line [list "a\\b" "a\\r\rb" "c1\xc2\x85\x9b\[2J" "caf\xc3\xa9 \xe2\x82\xac" "cut\xe0\x80\x9b"] {
  set f [open bad.tmf w]
  fconfigure $f -translation binary
  puts $f "$header$line"
  close $f
  try {.tmf_set.t.read bad.tmf}
}

puts "-- a NUL in a word shows as the byte 0x00 does"
.3ddata_set.create d
try [list .3ddata_set.d.add_point 1 [list 0 "1\x00" 0]]
try [list ".no\x00such"]
try [list with "no\x00such"]
