# The include check on a small tree, with the layer map and the list of widget headers the build
# derives: it must name each include that reaches above its layer, each widget header in code
# that runs without a display, and nothing else.
#   cmake -DCHECK=<layering.cmake> -DLAYERS=<map> -DNOWIDGETS=<list> -DFIXTURE=<folder holding platform/>
#         -P layering_test.cmake
cmake_policy(VERSION 3.25)
execute_process(COMMAND ${CMAKE_COMMAND} -DLAYERS=${LAYERS} -DNOWIDGETS=${NOWIDGETS} -DROOT=${FIXTURE} -P ${CHECK}
  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed a tree whose grid includes xls")
endif()

set(expected
  "app/cli.cpp: checks/death_u.h: runs without a display and may include no widget header"
  "app/cli.cpp: platform/gridtools/grid_menu.h: runs without a display and may include no widget header"
  "catalog/catalog.cpp: checks/window_table.h: runs without a display and may include no widget header"
  "catalog/catalog.cpp: platform/widgets/ribbon.h: runs without a display and may include no widget header"
  "platform/db/query.cpp: ../grid/data_grid.h: include platform headers by their platform/ path"
  "platform/extra: a folder without a library of its own"
  "platform/grid/data_grid.cpp: platform/print/grid_printer.h: grid may include only grid table db text"
  "platform/grid/data_grid.cpp: platform/xls/grid_export.h: grid may include only grid table db text"
  "platform/grid/grid_view.cpp: platform/settings/folders.h: grid may include only grid table db text"
  "platform/grid/grid_view.cpp: platform/widgets/error_box.h: grid may include only grid table db text"
  "report/report_open.cpp: QLabel: runs without a display and may include no widget header"
  "report/report_open.cpp: QtWidgets/QDialog: runs without a display and may include no widget header")

string(REPLACE "\n" ";" lines "${err}")
set(found "")
foreach(line ${lines})
  if(line MATCHES "^(platform|report|catalog|app)/")
    list(APPEND found "${line}")
  endif()
endforeach()
list(SORT found)
if(NOT found STREQUAL expected)
  list(JOIN expected "\n  " want)
  list(JOIN found "\n  " got)
  message(FATAL_ERROR "expected:\n  ${want}\nfound:\n  ${got}\nwhole output:\n${err}")
endif()
