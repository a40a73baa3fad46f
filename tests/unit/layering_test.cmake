# The include check on a small tree, with the layer map the build derives from the links: it
# must name each include that reaches above its layer, and nothing else.
#   cmake -DCHECK=<layering.cmake> -DLAYERS=<map> -DFIXTURE=<folder holding platform/> -P layering_test.cmake
cmake_policy(VERSION 3.25)
execute_process(COMMAND ${CMAKE_COMMAND} -DLAYERS=${LAYERS} -DROOT=${FIXTURE} -P ${CHECK}
  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed a tree whose grid includes xls")
endif()

set(expected
  "platform/db/query.cpp: ../grid/data_grid.h: include platform headers by their platform/ path"
  "platform/extra: a folder without a library of its own"
  "platform/grid/data_grid.cpp: platform/print/grid_printer.h: grid may include only grid table db text"
  "platform/grid/data_grid.cpp: platform/xls/grid_export.h: grid may include only grid table db text"
  "platform/grid/grid_view.cpp: platform/settings/folders.h: grid may include only grid table db text"
  "platform/grid/grid_view.cpp: platform/widgets/error_box.h: grid may include only grid table db text")

string(REPLACE "\n" ";" lines "${err}")
set(found "")
foreach(line ${lines})
  if(line MATCHES "^platform/")
    list(APPEND found "${line}")
  endif()
endforeach()
list(SORT found)
if(NOT found STREQUAL expected)
  list(JOIN expected "\n  " want)
  list(JOIN found "\n  " got)
  message(FATAL_ERROR "expected:\n  ${want}\nfound:\n  ${got}\nwhole output:\n${err}")
endif()
