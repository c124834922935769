# The windows below a window as the X server has them, for widget script
# tests that read back where things are: `windowTree id` answers one entry
# {depth width height x y rootX rootY} per window, in xwininfo's order, with
# depth 1 for the window's children, 2 for theirs, and so on; x and y are in
# the parent, rootX and rootY on the screen.
proc windowTree {id} {
  set windows {}
  set geometry {(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s+\+(-?\d+)\+(-?\d+)$}
  foreach line [split [exec xwininfo -tree -id $id] \n] {
    if {[regexp "^(\\s+)0x\[0-9a-f\]+ .*\\)\\s+$geometry" $line -> indent w h x y rootX rootY]} {
      lappend windows [list [expr {([string length $indent] - 2) / 3}] $w $h $x $y $rootX $rootY]
    }
  }
  return $windows
}
# The id of the window on screen with that title.
proc windowId {title} {
  return [lindex [exec xdotool search --onlyvisible --name "^$title\$"] 0]
}
