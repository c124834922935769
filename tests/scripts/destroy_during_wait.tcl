# A -select script set off by a command asks for a file; a timer destroys the
# form around the list meanwhile. The form leaves at once (haschild no longer
# finds it) but is freed only once the command ends, and the file dialog's
# wait ends at once, unanswered.
.widget.createform f -managed
.widget.f.createkwlist l -visibleItemCount 3 -select {
  after 300 {.widget.f.destroy}
  puts "chosen: \"[.widget.f.selectfileforopen -dir [pwd]]\""
  puts "form still there while selectitem runs: [.widget.haschild f]"
}
.widget.f.l.additem a
.widget.f.l.additem b
.widget.f.l.manage
.widget.processevents
.widget.f.l.selectitem b
puts "form after selectitem: [.widget.haschild f]"
