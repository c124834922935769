# No thread can be made, as for a user at the limit of processes: the run
# ends as any other, with its timers and idle events pending, and status 0.
package require Thread
puts "thread: [catch thread::create message] $message"
after 100000 {puts never}
after idle {puts never}
puts "pending: [llength [after info]]"
