# selectitem selects the item alone under every selection policy, as a click
# on its row does: each policy's list gets a click (through xdotool), then
# selectitem, selectitem after two rows were selected without notification,
# and a click again; each line gives the selected rows, selecteditem and how
# often -select ran. The lists take turns at the top left of the screen, so
# that window coordinates are screen coordinates: row r lies at y 20 + 17 r.
source [file join [file dirname [info script]] input_steps.tcl]
.widget.createform f -managed -width 300 -height 200
proc state {policy what} {
  set list .widget.f.$policy
  catch {$list.selecteditem} item
  puts [format "%-8s %-34s rows {%s} item %s, -select %d" $policy $what [$list.selecteditempositions] $item \
      $::selects($policy)]
}
proc click {row} {
  set window [exec xdotool search --sync --onlyvisible --name {^ztcl$}]
  exec xdotool mousemove --window $window 100 [expr {20 + 17 * $row}] click 1
}
set previous {}
foreach policy {single browse multiple extended} {
  set ::selects($policy) 0
  then 0 [list apply {{policy previous} {
    if {$previous ne {}} {.widget.f.$previous.unmanage}
    .widget.f.createkwhlist $policy -left {} -top {} -visibleItemCount 4 -selectionPolicy $policy \
        -select [list incr ::selects($policy)]
    foreach text {a b c} {.widget.f.$policy.additem $text}
    .widget.f.$policy.manage
  }} $policy $previous]
  whenSettled {click 2}
  await "\$::selects($policy) > 0" [list apply {{policy} {
    set list .widget.f.$policy
    state $policy "click on row 2"
    $list.selectitem 0
    state $policy "selectitem 0"
    $list.selectitem 0
    state $policy "selectitem 0 again"
    $list.selectitempositions {0 2}
    state $policy "selectitempositions {0 2}"
    $list.selectitem 1
    state $policy "selectitem 1"
    set ::before $::selects($policy)
    click 0
  }} $policy]
  await "\$::selects($policy) > \$::before" [list state $policy "click on row 0"]
  set previous $policy
}
run
.main_loop
