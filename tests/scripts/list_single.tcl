# Under the single selection policy a click that selects an item runs the
# -select script once, as under browse (clicks through xdotool).
.widget.createform f -managed -width 300 -height 200
array set ::selects {single 0 browse 0}
.widget.f.createkwlist single -selectionPolicy single -visibleItemCount 3 -columns 12 \
    -select {incr ::selects(single); puts "single: [.widget.f.single.selecteditem]"}
.widget.f.createkwlist browse -selectionPolicy browse -visibleItemCount 3 -columns 12 -left .widget.f.single \
    -select {incr ::selects(browse); puts "browse: [.widget.f.browse.selecteditem]"}
foreach name {single browse} {
  foreach item {a b c} { .widget.f.$name.additem $item }
  .widget.f.$name.manage
}
proc click {x y} {
  set window [exec xdotool search --sync --onlyvisible --name {^ztcl$}]
  exec xdotool mousemove --window $window $x $y click 1
}
# Item b of each list; the second list begins 152 pixels right of the first.
after 300 {
  click 40 43
  click 192 43
  after 300 {
    puts "selections: single $::selects(single), browse $::selects(browse)"
    exit 0
  }
}
.main_loop
