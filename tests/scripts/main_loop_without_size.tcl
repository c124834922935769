# A top-level shell with neither a size nor a child gets a small one instead
# of ending the process when the main loop shows it.
.widget.setsensitive 1
after 100 {puts "shown"; exit 0}
.main_loop
