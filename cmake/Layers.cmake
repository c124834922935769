# The layers of the tree: every library folder, bottom to top, with the library
# folders its library links directly. A folder may include its own headers and
# those of every folder it reaches through these links, nothing else; the top
# CMakeLists.txt checks the links against target_link_libraries, and the test
# "layers" (cmake/CheckLayers.cmake) checks every #include "folder/..." of the
# library folders against them. tests/, bench/ and tests/fuzz/ are not layers.
#
# A new library folder goes here, in its place, with what it links.

set(ZTCL_LAYERS
  base
  math
  shell
  defs
  model
  modelfile
  motion
  graphics
  animation
  analysis_kit
  fitting
  analysis
  widgets
  streaming
  bindings
  app
)

set(ZTCL_LAYER_LINKS_base "")
set(ZTCL_LAYER_LINKS_math base)
set(ZTCL_LAYER_LINKS_shell base)
set(ZTCL_LAYER_LINKS_defs base math)
set(ZTCL_LAYER_LINKS_model base math)
set(ZTCL_LAYER_LINKS_modelfile model base math)
set(ZTCL_LAYER_LINKS_motion modelfile model base math)
set(ZTCL_LAYER_LINKS_graphics modelfile model math base)
set(ZTCL_LAYER_LINKS_animation graphics motion modelfile model math base)
set(ZTCL_LAYER_LINKS_analysis_kit math base)
set(ZTCL_LAYER_LINKS_fitting analysis_kit math base)
set(ZTCL_LAYER_LINKS_analysis fitting analysis_kit defs math base)
set(ZTCL_LAYER_LINKS_widgets shell)
set(ZTCL_LAYER_LINKS_streaming shell)
set(ZTCL_LAYER_LINKS_bindings shell analysis defs model motion graphics)
set(ZTCL_LAYER_LINKS_app shell bindings widgets streaming)

# The library target of a folder where it is not named after the folder.
set(ZTCL_LAYER_TARGET_app ztcl_app)

# Sets <out> to the folders that <folder> may include: itself and everything
# its links reach.
function(ztcl_layer_reach folder out)
  set(reach ${folder})
  set(queue ${folder})
  while(queue)
    list(POP_FRONT queue current)
    foreach(lower ${ZTCL_LAYER_LINKS_${current}})
      if(NOT lower IN_LIST reach)
        list(APPEND reach ${lower})
        list(APPEND queue ${lower})
      endif()
    endforeach()
  endwhile()
  set(${out} ${reach} PARENT_SCOPE)
endfunction()

# Sets <out> to the faults of the list itself: a link to a folder that is not
# below the folder in ZTCL_LAYERS (so that no two folders reach each other).
function(ztcl_layer_order_faults out)
  set(faults "")
  set(below "")
  foreach(folder ${ZTCL_LAYERS})
    foreach(lower ${ZTCL_LAYER_LINKS_${folder}})
      if(NOT lower IN_LIST below)
        list(APPEND faults "${folder} links ${lower}, which is not listed below it")
      endif()
    endforeach()
    list(APPEND below ${folder})
  endforeach()
  set(${out} ${faults} PARENT_SCOPE)
endfunction()

# Stops the configuration when a folder's library links other layer libraries
# than its line above names. Call after every library exists.
function(ztcl_check_layer_links)
  ztcl_layer_order_faults(faults)
  foreach(fault ${faults})
    message(FATAL_ERROR "cmake/Layers.cmake: ${fault}")
  endforeach()
  set(targets "")
  foreach(folder ${ZTCL_LAYERS})
    if(DEFINED ZTCL_LAYER_TARGET_${folder})
      set(target_${folder} ${ZTCL_LAYER_TARGET_${folder}})
    else()
      set(target_${folder} ${folder})
    endif()
    list(APPEND targets ${target_${folder}})
    set(folder_of_${target_${folder}} ${folder})
  endforeach()
  foreach(folder ${ZTCL_LAYERS})
    if(NOT TARGET ${target_${folder}})
      message(FATAL_ERROR "cmake/Layers.cmake names folder ${folder}, but there is no target ${target_${folder}}")
    endif()
    get_target_property(libs ${target_${folder}} LINK_LIBRARIES)
    set(linked "")
    foreach(lib ${libs})
      if(lib IN_LIST targets)
        list(APPEND linked ${folder_of_${lib}})
      endif()
    endforeach()
    set(declared ${ZTCL_LAYER_LINKS_${folder}})
    list(SORT linked)
    list(SORT declared)
    if(NOT "${linked}" STREQUAL "${declared}")
      message(FATAL_ERROR "${folder} links [${linked}] but cmake/Layers.cmake gives it [${declared}]")
    endif()
  endforeach()
endfunction()
