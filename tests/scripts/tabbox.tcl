# The KwTabBox class: tabs as child objects, the current tab, the widgets of
# the box, option errors, and the methods after the widget was destroyed.
# Ends without exit, so the whole teardown runs (and is checked for leaks).
proc call {script} {
  set code [catch {uplevel 1 $script} result]
  puts "$code: $result"
}
.widget.createform f -managed -width 300 -height 200
set ::selected 0
call {.widget.f.createtabbox tb -tabSelected {incr ::selected} -left {} -top {}}
call {.widget.f.tb.currenttab}
call {.widget.f.tb.addtab first}
puts "selected after the first tab: $::selected"
call {.widget.f.tb.currenttab}
call {.widget.f.tb.addtab second}
puts "selected after the second tab: $::selected"
call {.widget.f.tb.currenttab}
call {.widget.f.tb.first.createpushbutton b -labelString Push -managed}
call {.widget.f.tb.second.createlabel l -labelString Second -managed}
foreach name {tabParent workAreaParent labelForm0 labelForm1 workArea1 childAreaWidget workArea2} {
  puts "haschild $name: [.widget.f.tb.haschild $name]"
}
call {.widget.f.tb.manage}
call {.widget.f.tb.addtab}
call {.widget.f.createtabbox tb2 -tabSelected}
call {.widget.f.createtabbox tb3 -bogus 1}
puts "-- a second tab of an existing name"
call {.widget.f.tb.addtab first}
call {.widget.f.tb.first.haschild b}
puts "-- a tab's work area destroyed through its path"
call {.widget.f.tb.second.destroy}
call {.widget.f.tb.currenttab}
puts "-- after the widgets are gone"
call {.widget.destroy}
call {.widget.f.tb.addtab third}
call {.widget.f.tb.currenttab}
