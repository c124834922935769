# The Widget commands: children and their names, options and their errors,
# getters and setters, script callbacks, and the root after destroy. Ends
# without exit, so the whole teardown runs (and is checked for leaks).
proc call {script} {
  set code [catch {uplevel 1 $script} result]
  puts "$code: $result"
}
puts "-- creating children: paths, default names, duplicates"
call {.widget.createform -managed}
call {.widget.child1.createpushbutton -labelString Hi -managed}
call {.widget.child1.createlabel named -labelString "two\nlines"}
call {.widget.child1.createlabel named}
call {.widget.child1.createlabel child3}
call {.widget.child1.createlabel}
call {.widget.child1.createlabel first second}
puts "-- options that fail create nothing"
call {.widget.child1.createlabel -alignment middle}
call {.widget.child1.createlabel -alignment}
call {.widget.child1.createlabel -nosuchoption}
call {.widget.child1.createlabel -nosuchoption 1}
call {.widget.child1.createlabel -width wide}
call {.widget.child1.createlabel -left .widget.nosuch}
call {.widget.child1.createform inner}
call {.widget.child1.inner.createlabel deep}
call {.widget.child1.createlabel -left .widget.child1.inner.deep}
call {.widget.child1.createlabel -left .widget.child1.inner -right {} -top named}
call {.widget.child1.createlabel -background nosuchcolour}
call {.widget.child1.child1.createlabel}
puts "-- set"
call {.widget.child1.named.set -managed 1}
call {.widget.child1.named.set -background red}
call {.widget.child1.named.background}
call {.widget.child1.named.set -background nosuchcolour}
call {.widget.child1.named.background}
call {.widget.child1.named.set ignoredname -foreground #00ff00}
puts "-- getters on the wrong kind of widget"
call {.widget.child1.child1.state}
call {.widget.child1.child1.setstate 1 0}
call {.widget.child1.child1.value}
call {.widget.child1.child1.getstring}
call {.widget.child1.child1.setstring x}
call {.widget.child1.child1.state extra}
call {.widget.child1.child1.setstate 1}
puts "-- toggles, scales, menus"
call {.widget.child1.createtogglebutton toggle}
call {.widget.child1.toggle.setstate 1 0}
call {.widget.child1.toggle.state}
call {.widget.child1.toggle.setstate 256 0}
call {.widget.child1.toggle.state}
call {.widget.child1.createscale scale -minimum 0 -maximum 50}
call {.widget.child1.scale.value}
call {.widget.child1.scale.menuHistory}
call {.widget.child1.createmenubar bar}
call {.widget.child1.bar.createpulldownmenu menu}
call {.widget.child1.bar.menu.createpushbutton open -labelString Open}
call {.widget.child1.createoptionmenu choice -subMenuId .widget.child1.bar.menu -menuHistory .widget.child1.bar.menu.open}
call {.widget.child1.choice.menuHistory}
puts "-- text and text field strings drop trailing white space"
call {.widget.child1.createtextfield field}
call {.widget.child1.field.string}
call {.widget.child1.field.setstring "value  \t"}
call {.widget.child1.field.string}
call {.widget.child1.field.getstring}
call {.widget.child1.field.string extra}
call {.widget.child1.createscrolledtext text}
call {.widget.child1.text.setstring "first\nsecond\n\n"}
call {.widget.child1.text.string}
call {.widget.child1.text.getstring}
call {.widget.haschild text}
call {.widget.haschild textSW}
call {.widget.child1.inner.haschild text}
puts "-- callbacks: errors and other codes go to standard error"
call {.widget.child1.createtogglebutton t2 -valueChanged {return 5}}
call {.widget.child1.t2.setstate 1 1}
call {.widget.child1.t2.set -valueChanged {error "callback failed"}}
call {.widget.child1.t2.setstate 0 1}
call {.widget.child1.t2.set -valueChanged {set ::seen $local}}
proc inside {} {
  set local "a procedure's variable"
  .widget.child1.t2.setstate 1 1
}
inside
puts "seen: $::seen"
call {.widget.child1.createpushbutton gone -activate {puts never}}
call {.widget.child1.gone.destroy}
call {.widget.child1.gone.manage}
call {.widget.child1.createpushbutton gone}
call {.widget.child1.createpushbutton}
puts "-- the root after destroy"
call {.widget.destroy}
call {.widget.child1.manage}
call {.widget.manage}
call {.main_loop}
