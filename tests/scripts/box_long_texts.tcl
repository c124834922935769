# Boxes with texts far taller than the screen, met the way a user meets them:
# warnings of 80 and 200 sentences and a question of 2,000 words. Each box is
# read back from the X server: its window lies within the screen, its text
# shows its first words and, once scrolled by the wheel, the keyboard or the
# scroll bar's slider, its last ones (found by their ink, taken from a short box that
# shows them), and its buttons, found by their pixels in the row below the
# text, are on the screen and answer a click. Screenshots (ZTCL_XSHOT) go to
# the working directory.
source [file join [file dirname [info script]] input_steps.tcl]
proc wmclose {title} { exec $::env(ZTCL_WM_CLOSE) $title }

set root [exec xwininfo -root]
regexp {Width: (\d+)} $root -> ::screenWidth
regexp {Height: (\d+)} $root -> ::screenHeight

proc window {title} { lindex [exec xdotool search --onlyvisible --name "^$title\$"] 0 }
# {x y width height} of a window on the screen.
proc geometry {id} {
  set info [exec xwininfo -id $id]
  regexp {Absolute upper-left X: +(-?\d+)} $info -> x
  regexp {Absolute upper-left Y: +(-?\d+)} $info -> y
  regexp {Width: (\d+)} $info -> w
  regexp {Height: (\d+)} $info -> h
  return [list $x $y $w $h]
}
proc withinScreen {rect} {
  lassign $rect x y w h
  expr {$x >= 0 && $y >= 0 && $x + $w <= $::screenWidth && $y + $h <= $::screenHeight}
}
# The subwindows of a window: {width height x y} on the screen, in tree order.
proc subwindows {id} {
  set found {}
  foreach line [split [exec xwininfo -id $id -tree] \n] {
    if {[regexp {^\s+0x[0-9a-f]+ .*\s(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+(-?\d+)\+(-?\d+)$} $line -> w h x y]} {
      lappend found [list $w $h $x $y]
    }
  }
  return $found
}

# The screen's pixels in a rectangle: its width and its bytes, r g b.
proc rgb {x y w h} {
  exec $::env(ZTCL_XSHOT) rect.ppm $x $y $w $h
  set f [open rect.ppm rb]
  set data [read $f]
  close $f
  regexp {^P6\n(\d+) (\d+)\n255\n} $data header width height
  return [list $width [string range $data [string length $header] end]]
}
# The pixels row by row, each a list of {r g b}.
proc pixels {x y w h} {
  lassign [rgb $x $y $w $h] width bytes
  binary scan $bytes cu* values
  set rows {}
  set row {}
  foreach {r g b} $values {
    lappend row [list $r $g $b]
    if {[llength $row] == $width} {
      lappend rows $row
      set row {}
    }
  }
  return $rows
}
# Ink: "1" where a pixel is black (text), "0" elsewhere; one string per row.
proc ink {x y w h} {
  lassign [rgb $x $y $w $h] width bytes
  binary scan $bytes H* hex
  regsub -all {......} $hex {&,} hex
  regsub -all {[0-9a-f]{6},} [string map {000000, 1} $hex] 0 bits
  set rows {}
  for {set at 0} {$at < [string length $bits]} {incr at $width} {
    lappend rows [string range $bits $at [expr {$at + $width - 1}]]
  }
  return $rows
}
# The ink rows cut to the box around their ink.
proc cropped {rows} {
  set top -1
  set left 1000000
  set right -1
  set r 0
  foreach row $rows {
    set first [string first 1 $row]
    if {$first >= 0} {
      if {$top < 0} { set top $r }
      set bottom $r
      set left [expr {min($left, $first)}]
      set right [expr {max($right, [string last 1 $row])}]
    }
    incr r
  }
  set out {}
  foreach row [lrange $rows $top $bottom] { lappend out [string range $row $left $right] }
  return $out
}
# Whether the ink rows hold the template anywhere.
proc holds {rows template} {
  set first [lindex $template 0]
  set width [string length $first]
  set height [llength $template]
  for {set r 0} {$r + $height <= [llength $rows]} {incr r} {
    set row [lindex $rows $r]
    for {set at [string first $first $row]} {$at >= 0} {set at [string first $first $row [expr {$at + 1}]]} {
      set k 1
      while {$k < $height && [string range [lindex $rows [expr {$r + $k}]] $at [expr {$at + $width - 1}]]
             eq [lindex $template $k]} {
        incr k
      }
      if {$k == $height} { return 1 }
    }
  }
  return 0
}
# Whether the box with that title shows the words of the template in its
# text's window (the widest subwindow of its scrolled window).
proc shows {title template} {
  lassign [lindex [textWindows $title] 0] w h x y
  holds [ink $x $y $w $h] $template
}

# The box's buttons, found by their pixels: in the row below its first
# subwindow (the text's), the runs of columns that differ from the box's
# background, leaving out the separator; each as {x y} of its centre on the
# screen.
proc buttons {title} {
  set id [window $title]
  lassign [geometry $id] bx by bw bh
  lassign [lindex [subwindows $id] 1] -> th -> ty
  set top [expr {$ty + $th + 4}]
  set rows [pixels $bx $top $bw [expr {$by + $bh - $top - 2}]]
  # The background: the commonest pixel.
  set counts [dict create]
  foreach row $rows {
    foreach p $row { dict incr counts $p }
  }
  set background [lindex [lsort -stride 2 -index 1 -integer -decreasing $counts] 0]
  # Without the separator's rows, which differ all along.
  set kept {}
  foreach row $rows {
    if {[llength [lsearch -all -exact $row $background]] > $bw / 10} { lappend kept $row }
  }
  set rows $kept
  set runs {}
  set start -1
  for {set c 0} {$c <= $bw} {incr c} {
    set differs 0
    if {$c < $bw} {
      foreach row $rows {
        if {[lindex $row $c] ne $background} { set differs 1; break }
      }
    }
    if {$differs && $start < 0} { set start $c }
    if {!$differs && $start >= 0} {
      # A run wider than a separator's end: a button.
      if {$c - $start > 20} { lappend runs [list $start [expr {$c - 1}]] }
      set start -1
    }
  }
  set middle [expr {$top + [llength $rows] / 2}]
  set centres {}
  foreach run $runs {
    lappend centres [list [expr {$bx + ([lindex $run 0] + [lindex $run 1]) / 2}] $middle]
  }
  return $centres
}
proc click {at} {
  exec xdotool mousemove {*}$at click 1
}
proc shot {name} {
  if {[info exists ::env(ZTCL_XSHOT)]} { exec $::env(ZTCL_XSHOT) $name }
}
# Checks the box with that title once it has settled: within the screen, its
# buttons on the screen, and at first its first words shown, its last ones not.
proc check {title {words 1}} {
  focusOn $title
  set id [window $title]
  set box [geometry $id]
  puts "  within the screen: [withinScreen $box]"
  if {$words} {
    puts "  first words shown: [shows $title $::first], last words shown: [shows $title $::last]"
  }
  set ::buttons [buttons $title]
  set onScreen 1
  foreach at $::buttons {
    lassign $at x y
    if {$x < 0 || $y < 0 || $x >= $::screenWidth || $y >= $::screenHeight} { set onScreen 0 }
  }
  puts "  buttons found: [llength $::buttons], on the screen: $onScreen"
}
proc showsLast {title} {
  waitUntil "\[shows [list $title] [list $::last]\]"
  puts "  last words shown: [shows $title $::last]"
}
# The text's window and its vertical scroll bar: the widest subwindow of the
# scrolled window and the tall narrow one beside it.
proc textWindows {title} {
  set text {}
  set bar {}
  foreach w [subwindows [window $title]] {
    lassign $w width height
    if {$height > 100 && $width < 30} { set bar $w }
    if {$height > 100 && $width > 200} { set text $w }
  }
  return [list $text $bar]
}

set sentence "The take could not be saved. "
set ::firstWords "First words."
set ::lastWords "Last words."
proc longText {body} { return "$::firstWords\n$body\n$::lastWords" }

# The words to look for, as a short box shows them.
foreach {name words} [list first $firstWords last $lastWords] {
  after 0 [list go "
    focusOn Warning
    set id \[window Warning\]
    lassign \[geometry \$id\] x y w h
    # Right of the symbol, in the row of the message.
    set ::$name \[cropped \[ink \[expr {\$x + 28}\] \$y \[expr {\$w - 33}\] 50\]\]
    press Warning Return
  "]
  .widget.msgboxwarning $words
}
puts "words to look for taken: [expr {[llength $first] > 5 && [llength $last] > 5}]"

puts "80 sentences, a warning; the wheel scrolls, a click on OK answers:"
after 0 {go {
  check Warning
  shot box_long_texts_80.png
  lassign [textWindows Warning] text
  lassign $text w h x y
  exec xdotool mousemove [expr {$x + $w / 2}] [expr {$y + $h / 2}] click --repeat 40 --delay 10 5
  showsLast Warning
  shot box_long_texts_80_end.png
  click [lindex $::buttons 0]
}}
.widget.msgboxwarning [longText [string repeat $sentence 80]]
puts "  answered"

puts "200 sentences, a warning; Tab and Ctrl+End scroll, Return in the text answers:"
after 0 {go {
  check Warning
  exec xdotool key Tab ctrl+End
  showsLast Warning
  exec xdotool key Return
}}
.widget.msgboxwarning [longText [string repeat $sentence 200]]
puts "  answered"

set words {}
for {set i 0} {$i < 2000} {incr i} { lappend words word$i }
set question [longText "[join $words] Save?"]
puts "2,000 words, a question; the scroll bar's slider dragged down scrolls, a click on No answers:"
after 0 {go {
  check Query
  shot box_long_texts_question.png
  lassign [textWindows Query] -> bar
  lassign $bar w h x y
  # The slider starts just below the arrow at the bar's top.
  exec xdotool mousemove [expr {$x + $w / 2}] [expr {$y + $w + 4}] mousedown 1 \
      mousemove [expr {$x + $w / 2}] [expr {$y + $h + 50}] mouseup 1
  showsLast Query
  shot box_long_texts_question_end.png
  click [lindex $::buttons 1]
}}
puts "  answer: [.widget.msgbox $question Yes No]"
puts "the same; a click on Yes:"
after 0 {go {
  check Query 0
  click [lindex $::buttons 0]
}}
puts "  answer: [.widget.msgbox $question Yes No]"
puts "the same; Escape:"
after 0 {press Query Escape}
puts "  answer: [.widget.msgbox $question Yes No]"
puts "the same with three buttons; closed by the window manager:"
after 0 {go {
  check Query 0
  wmclose Query
}}
puts "  answer: [.widget.msgbox $question Yes No Later]"

# A button label of 2,000 characters keeps the box within the screen.
puts "a label of 2,000 characters:"
after 0 {go {
  focusOn Query
  puts "  within the screen: [withinScreen [geometry [window Query]]]"
  press Query Return
}}
puts "  answer: [.widget.msgbox "Save the take?" [string repeat "Save " 400] Discard]"
exit 0
