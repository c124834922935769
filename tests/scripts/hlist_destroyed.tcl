# Every HList command fails plainly once the widgets are gone with the
# application shell, and the script still ends normally.
proc call {script} {
  set code [catch {uplevel 1 $script} result]
  puts "$code: $result"
}
call {.widget.createkwhlist hl -select {puts never}}
call {.widget.hl.additem a}
call {.widget.hl.additem b 0}
call {.widget.destroy}
call {.widget.hl.additem a}
call {.widget.hl.removeitem 0}
call {.widget.hl.itemcount}
call {.widget.hl.removeallitems}
call {.widget.hl.selecteditem}
call {.widget.hl.manage}
