# The root object's own methods and the routing of paths to its children.
proc try {script} {
  set code [catch {uplevel 1 $script} result]
  puts "$code: $result"
}
file mkdir torva/lib/tcl
try {.scripts_dir}
try {.scripts_dir ignored words}
try {ZTclApp:scripts_dir {}}
try {.main_loop}
# Only class lists are asked for here: no display is opened.
try {with .widget}
try {endwith}
try {.main_loop}
try {.nosuch.members}
try {.zrvp_client.anything}
try {.zrvp_server.anything}
try {with .zrvp_client}
try {with .zrvp_server}
try {with .tmf_set}
try {with .3ddata_set}
try {endwith; endwith; endwith; endwith; with}
try {ModelSet:create .model_set a b}
try {ModelSet:members .probdef_set}
try {ModelSet:members .nosuch}
try {ZTclApp:main_loop .model_set}
