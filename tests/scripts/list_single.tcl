# Under the single selection policy a click that selects an item runs the
# -select script once, as under browse (clicks through xdotool).
source [file join [file dirname [info script]] input_steps.tcl]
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
# A second run of -select would come with the click's own events, before the
# lists have settled.
whenSettled {
  click 40 43
  click 192 43
}
await {$::selects(single) && $::selects(browse) && [settled .]} {
  puts "selections: single $::selects(single), browse $::selects(browse)"
}
run
.main_loop
