puts before
proc p {} { error boom }
p
puts after
