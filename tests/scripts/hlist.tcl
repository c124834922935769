# The HList commands: item ids and their reuse, parents, removal of subtrees,
# the selection queries without a selection, options and their errors.
# Ends without exit, so the whole teardown runs with the lists and their items
# still there (and is checked for leaks).
proc call {script} {
  set code [catch {uplevel 1 $script} result]
  puts "$code: $result"
}
puts "-- ids"
call {.widget.createkwhlist hl -visibleItemCount 5 -title Takes}
call {.widget.hl.manage}
call {.widget.hl.additem a}
call {.widget.hl.additem b}
call {.widget.hl.additem c 0}
call {.widget.hl.itemcount}
call {.widget.hl.additem}
call {.widget.hl.additem a b c}
puts "-- a refused parent uses up its id"
call {.widget.hl.additem x 77}
call {.widget.hl.additem d}
call {.widget.hl.removeitem 3}
call {.widget.hl.additem y 3}
call {.widget.hl.additem z 4}
call {.widget.hl.additem w nonumber}
call {.widget.hl.additem self 8}
call {.widget.hl.itemcount}
puts "-- freed ids come back, the last freed first"
call {.widget.hl.removeitem 1}
call {.widget.hl.itemcount}
call {.widget.hl.additem b2}
call {.widget.hl.removeitem 1}
call {.widget.hl.removeitem 1}
call {.widget.hl.removeitem 99}
call {.widget.hl.removeitem -1}
call {.widget.hl.removeitem one}
puts "-- removing a subtree frees its ids, the item's own first"
call {.widget.hl.additem child 2}
call {.widget.hl.additem grandchild 1}
call {.widget.hl.itemcount}
call {.widget.hl.removeitem 0}
call {.widget.hl.itemcount}
call {.widget.hl.additem again}
call {.widget.hl.additem again}
call {.widget.hl.additem again}
call {.widget.hl.additem again}
puts "-- an item below another goes through its parent"
call {.widget.hl.additem inner 0}
call {.widget.hl.removeitem 10}
call {.widget.hl.itemcount}
call {.widget.hl.additem inner2 0}
puts "-- selection queries without a selection"
call {.widget.hl.itemisselected}
call {.widget.hl.selecteditemposition}
call {.widget.hl.selecteditempositions}
call {.widget.hl.makeselecteditemvisible}
puts "-- the list's methods: rows where the list has positions, ids for the selected item"
call {.widget.hl.selecteditem}
call {.widget.hl.selecteditem x}
call {.widget.hl.selectitem a}
call {.widget.hl.changepositionitem 0}
.widget.createkwhlist sel -selectionPolicy multiple -select {puts "  -select: [.widget.sel.selecteditempositions]"}
.widget.sel.manage
# Rows: top 0, inner 1 (under top), deep 2 (under inner), next 3.
foreach {text parent} {top {} inner 0 deep 1 next {}} { call [list .widget.sel.additem $text {*}$parent] }
call {.widget.sel.selectitem 2}
call {.widget.sel.selecteditem}
call {.widget.sel.selectitem 9}
call {.widget.sel.selectitemposition 3}
call {.widget.sel.selectitemposition 4}
call {.widget.sel.selectitemposition -1}
call {.widget.sel.selecteditem}
call {.widget.sel.selectitempositions {3 0 1}}
call {.widget.sel.selecteditempositions}
call {.widget.sel.selectitempositions {0 4}}
call {.widget.sel.selectitempositions {0 x}}
call {.widget.sel.selecteditempositions}
call {.widget.sel.selectitempositions {}}
call {.widget.sel.itemisselected}
call {.widget.sel.selectitem 3}
call {.widget.sel.changepositionitem 3 last}
call {.widget.sel.changepositionitem 4 none}
call {.widget.sel.selecteditem}
call {.widget.sel.removeitemposition 1}
call {.widget.sel.itemcount}
call {.widget.sel.removeitemposition 2}
call {.widget.sel.additem again}
call {.widget.sel.additem again}
call {.widget.sel.additem again}
call {.widget.createkwhlist one -selectionPolicy browse}
call {.widget.one.additem a}
call {.widget.one.additem b}
call {.widget.one.selectitempositions {1 0}}
call {.widget.one.selecteditempositions}
puts "-- removeallitems starts the ids again"
call {.widget.hl.removeallitems}
call {.widget.hl.itemcount}
call {.widget.hl.additem first}
call {.widget.hl.additem second 0}
call {.widget.hl.itemcount}
call {.widget.hl.unmanage}
puts "-- options"
call {.widget.createkwhlist -columnHeadings}
call {.widget.createkwhlist -title}
call {.widget.createkwhlist -select}
call {.widget.createkwhlist -selectionPolicy}
call {.widget.createkwhlist -selectionPolicy wide}
call {.widget.createkwhlist -visibleItemCount many}
call {.widget.createkwhlist -buttons {{A a} {B}}}
call {.widget.createkwhlist -buttons {{A a -foo}}}
call {.widget.createkwhlist -buttons {{A a} {"unbalanced}}}
call {.widget.createkwhlist buttons -buttons {{Open {puts open} -double_click_default} {} {Drop {puts drop} -no_selection_insensitive} {} {} {Keep {puts keep}}}}
foreach name {button0 button1 button2 button3} {puts "$name: [.widget.buttons.haschild $name]"}
call {.widget.createkwhlist nobuttons -buttons {}}
puts "button0: [.widget.nobuttons.haschild button0]"
call {.widget.createkwhlist -nosuchoption 1}
call {.widget.createkwhlist hl}
call {.widget.createkwhlist headed -columnHeadings "Name|Frames" -columns 2 -selectionPolicy extended}
call {.widget.headed.additem a}
call {.widget.headed.itemcount}
call {.widget.headed.set -title Renamed -background red}
call {.widget.headed.background}
call {.widget.createkwhlist single -selectionPolicy single -select {puts never}}
call {.widget.createpushbutton button}
call {.widget.button.createkwhlist}
puts "-- the class list"
call {.widget.createkwhlist classes}
call {.widget.classes.nosuchmethod}
puts "-- items left for the teardown"
call {.widget.hl.additem kept}
call {.widget.hl.additem "kept child" 0}
