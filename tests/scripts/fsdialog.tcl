# The KwFileSelectionDialog class through its methods, the option errors of
# the three file commands, a dialog destroyed during its own selection, and
# every method once the widgets are gone. Ends without exit, so the whole
# teardown runs.
proc call {script} {
  set code [catch {uplevel 1 $script} result]
  puts "$code: $result"
}
file mkdir data
close [open data/a.txt w]

call {.widget.createfileselectiondialog fs}
puts "-- defaults and settings"
call {.widget.fs.directory}
call {.widget.fs.pattern}
call {.widget.fs.setdirectory /tmp}
call {.widget.fs.directory}
# An unusable directory gives the default one: HOME, no workspace being set.
call {.widget.fs.setdirectory [pwd]/nosuchdir}
call {.widget.fs.directory}
call {.widget.fs.setpattern *.txt}
call {.widget.fs.pattern}
call {.widget.fs.setdirspec [pwd]/data/a.txt}
call {.widget.fs.dirspec}
call {.widget.fs.selectedpaths}
call {.widget.fs.setdirectory}
puts "-- multiple selection"
call {.widget.fs.setmultiselect maybe}
call {.widget.fs.setmultiselect yes}
call {.widget.fs.dirspec}
call {.widget.fs.selectfileforopen}
call {.widget.fs.selectfileforsave}
call {.widget.fs.selectedpaths}
call {.widget.fs.setmultiselect 0}
call {.widget.fs.dirspec}
puts "-- options of the file commands"
call {.widget.selectfileforopen -bogus x}
call {.widget.selectfileforopen -dir}
call {.widget.selectfilesforopen -pattern *.txt extra}
call {.widget.selectfileforsave -title}
puts "-- destroyed while its selection waits"
after 300 {.widget.fs.destroy}
call {.widget.fs.selectfileforopen}
call {.widget.haschild fs}
puts "-- after the widgets are gone"
call {.widget.createfileselectiondialog fs2}
call {.widget.destroy}
call {.widget.fs2.directory}
call {.widget.fs2.setdirspec /tmp}
call {.widget.fs2.selectfileforopen}
call {.widget.selectfileforopen}
