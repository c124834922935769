# Number words of add_point: a coordinate is whatever Tcl reads as a double,
# the whole word and nothing else; a point id whatever Tcl reads as an integer.
# Each row prints the word, then the point stored or the error.
.3ddata_set.create d
set id 0
foreach word {
  1 +1 " 1" " 1 " -2.5 1. .5 -.5 0x10 0b1 0o7 010 1e3 1E-2 08.5
  1abc 1.2.3 . - + 1e 9nan 1,5 1_000 0b2 08 "1 2" "" nan NaN
  inf -Inf 1e400 1e39
} {
  incr id
  if {[catch {.3ddata_set.d.add_point $id [list 0 $word 0]} result]} {
    puts "{$word}: $result"
  } else {
    puts "{$word}: [.3ddata_set.d.point $id]"
  }
}
puts "-- point ids"
foreach word {+100 " 101 " 0x66 5abc 1.5 1e2 ""} {
  if {[catch {.3ddata_set.d.add_point $word {1 2 3}} result]} {
    puts "{$word}: $result"
  } else {
    puts "{$word}: [.3ddata_set.d.num_points]"
  }
}
