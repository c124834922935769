# The script arguments and the data-directory defaults.
puts "argc $argc"
puts "argv $argv"
puts "second [lindex $argv 1]"
puts "argv0 [info exists argv0]"
puts "TORVA_DATA_DIR $env(TORVA_DATA_DIR)"
puts "KEM_DATA_DIR $env(KEM_DATA_DIR)"
