# The KwList and KwComboBox classes driven by their methods: items, positions,
# selection and its notification, option errors, and both classes after their
# widgets were destroyed. Ends without exit, so the whole teardown runs (and is
# checked for leaks).
proc call {script} {
  set code [catch {uplevel 1 $script} result]
  puts "$code: $result"
}
.widget.createform f -managed

puts "-- a multiple-selection list"
set ::runs 0
call {.widget.f.createkwlist l -selectionPolicy multiple -select {incr ::runs} -title Takes -columns 8 -visibleItemCount 4}
call {.widget.f.l.manage}
foreach item {a b c d} {.widget.f.l.additem $item}
call {.widget.f.l.itemcount}
call {.widget.f.l.itemisselected}
call {.widget.f.l.selecteditemposition}
call {.widget.f.l.selectitem b}
puts "runs after selectitem: $::runs"
call {.widget.f.l.selectitem nosuchitem}
call {.widget.f.l.selectitempositions {1 3}}
puts "runs after selectitempositions: $::runs"
call {.widget.f.l.selecteditempositions}
call {.widget.f.l.selecteditemposition}
call {.widget.f.l.selecteditem}
call {.widget.f.l.itemisselected}
puts "-- positions out of range"
call {.widget.f.l.selectitempositions {0}}
call {.widget.f.l.selectitempositions {2 5}}
call {.widget.f.l.selectitempositions {2 x}}
call {.widget.f.l.selecteditempositions}
call {.widget.f.l.selectitemposition 9}
call {.widget.f.l.selectitemposition 0}
call {.widget.f.l.removeitemposition 5}
call {.widget.f.l.changepositionitem 0 z}
puts "-- changing and removing items"
call {.widget.f.l.changepositionitem 3 C}
call {.widget.f.l.selecteditempositions}
call {.widget.f.l.selectitempositions {3}}
call {.widget.f.l.selecteditem}
call {.widget.f.l.removeitemposition 1}
call {.widget.f.l.itemcount}
call {.widget.f.l.selecteditempositions}
call {.widget.f.l.makeselecteditemvisible}
call {.widget.f.l.removeallitems}
call {.widget.f.l.itemcount}
call {.widget.f.l.selecteditem}
call {.widget.f.l.selecteditempositions}
call {.widget.f.l.unmanage}
call {.widget.f.l.manage}

puts "-- a browse list: selectitemposition notifies, one item at a time"
set ::runs 0
call {.widget.f.createlist b -select {incr ::runs}}
foreach item {a b c} {.widget.f.b.additem $item}
call {.widget.f.b.selectitemposition 2}
call {.widget.f.b.selectitempositions {3 1}}
call {.widget.f.b.selecteditemposition}
puts "runs: $::runs"
puts "-- the single policy runs -select as browse does"
set ::runs 0
call {.widget.f.createkwlist s -selectionPolicy single -select {incr ::runs}}
foreach item {a b} {.widget.f.s.additem $item}
call {.widget.f.s.selectitem b}
call {.widget.f.s.selecteditem}
puts "runs: $::runs"

puts "-- options and buttons"
call {.widget.f.createkwlist -selectionPolicy odd}
call {.widget.f.createkwlist -buttons {{A a} {B}}}
call {.widget.f.createkwlist -buttons {{A a -foo}}}
call {.widget.f.createkwlist -buttons {{A a} {"unbalanced}}}
call {.widget.f.createkwlist -columns wide}
call {.widget.f.createkwlist -title}
call {.widget.f.createkwlist buttons -buttons {{A {puts A}} {} {B {puts B} -no_selection_insensitive} {} {} {C {puts C} -double_click_default}}}
foreach name {button0 button1 button2 button3} {puts "$name: [.widget.f.buttons.haschild $name]"}
call {.widget.f.createkwlist -background nosuchcolour}
call {.widget.f.createkwlist -nosuchoption 1}
call {.widget.f.createkwlist buttons}
call {.widget.f.b.additem}
call {.widget.f.b.itemcount extra}

puts "-- a combo box"
set ::changes 0
call {.widget.f.createkwcombobox c -valueChanged {incr ::changes} -labelString Pick -maxLength 12 -visibleItemCount 3}
call {.widget.f.c.manage}
call {.widget.f.c.selecteditem}
foreach item {one two three} {call [list .widget.f.c.additem $item]}
call {.widget.f.c.itemcount}
call {.widget.f.c.selecteditem}
call {.widget.f.c.textstring}
call {.widget.f.c.selectitemposition 3}
call {.widget.f.c.textstring}
call {.widget.f.c.selecteditemposition}
call {.widget.f.c.selectitem two}
call {.widget.f.c.selectitem nosuchitem}
call {.widget.f.c.textstring}
puts "changes: $::changes"
call {.widget.f.c.selectitemposition 0}
call {.widget.f.c.selectitemposition 4}
call {.widget.f.c.removeitemposition 4}
call {.widget.f.c.selectitemposition x}
call {.widget.f.c.settextstring xyz}
call {.widget.f.c.textstring}
call {.widget.f.c.selecteditem}
foreach name {label comboBoxText arrowButton comboBoxShell comboBoxList dummyDefaultBtn} {
  puts "$name: [.widget.f.c.haschild $name]"
}
puts "-- removing the chosen item empties the text"
call {.widget.f.c.selectitemposition 1}
call {.widget.f.c.removeitemposition 1}
call {.widget.f.c.textstring}
call {.widget.f.c.selecteditem}
call {.widget.f.c.itemcount}
call {.widget.f.c.selectitemposition 2}
call {.widget.f.c.removeallitems}
call {.widget.f.c.textstring}
call {.widget.f.c.selecteditem}
call {.widget.f.c.selecteditemposition}
call {.widget.f.createkwcombobox -editable yes}
call {.widget.f.createkwcombobox -valueChanged}
call {.widget.f.createkwcombobox e -editable 1}
call {.widget.f.e.additem one}
call {.widget.f.e.textstring}
call {.widget.f.e.selecteditem}

puts "-- after the widgets are gone"
call {.widget.destroy}
call {.widget.f.l.additem x}
call {.widget.f.l.itemcount}
call {.widget.f.c.additem x}
call {.widget.f.c.textstring}
call {.widget.f.c.manage}
