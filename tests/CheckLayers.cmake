# The include rules of src/, checked on every test run over every source file, for what the
# compiler does not see (the build compiles each target against the folders and Qt modules it
# may use, cmake/Layers.cmake):
# - a relative include ("../store/dbf/DbfFile.h") is found next to the including file,
#   whatever the target may see;
# - a file system that ignores letter case finds "Store/DBF/DbfFile.h" and <qwidget.h> too, so
#   header names are compared in any case;
# - the sources the build of this platform does not compile (Platform_win.cpp on Linux) are
#   checked all the same.
# The rules:
# - a folder includes only the folders the layer table (cmake/LayerTable.cmake) gives it;
# - QtWidgets and QtGui are included only by the files of the widget targets (forms, windows,
#   dialogs, the two programs' windows and the desktop opener).
# Run as: cmake -DSRC=<src dir> -DTABLE=<cmake/LayerTable.cmake> -DINPUTS=<file that sets
#   TK_WIDGET_FILES, the widget targets' files relative to src/, and TK_GUI_HEADER_DIRS, the
#   QtWidgets and QtGui include folders> -P CheckLayers.cmake
cmake_minimum_required(VERSION 3.25)
include("${TABLE}")
include("${INPUTS}")

set(guiHeaders "")
foreach(dir IN LISTS TK_GUI_HEADER_DIRS)
  file(GLOB names LIST_DIRECTORIES false RELATIVE "${dir}" "${dir}/*")
  list(APPEND guiHeaders ${names})
endforeach()
string(TOLOWER "${guiHeaders}" guiHeaders)
if(NOT "qwidget" IN_LIST guiHeaders OR NOT "qcolor" IN_LIST guiHeaders)
  message(FATAL_ERROR "The QtWidgets and QtGui headers were not found in: ${TK_GUI_HEADER_DIRS}")
endif()
string(TOLOWER "${TK_LAYER_FOLDERS}" lowerFolders)

# The folder of the table a path (relative to src/, in lower case) lies in, or "".
function(folder_of path out)
  set(found "")
  foreach(folder IN LISTS lowerFolders)
    string(LENGTH "${folder}/" n)
    string(SUBSTRING "${path}" 0 ${n} head)
    if(head STREQUAL "${folder}/")
      set(found ${folder})
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE "${SRC}" "${SRC}/*.h" "${SRC}/*.cpp")
set(problems "")
foreach(rel IN LISTS sources)
  string(TOLOWER "${rel}" lowerRel)
  folder_of("${lowerRel}" from)
  set(allowed "")
  if(from)
    list(FIND lowerFolders ${from} at)
    list(GET TK_LAYER_FOLDERS ${at} tableFolder)
    string(TOLOWER "${TK_MAY_INCLUDE_${tableFolder}}" allowed)
  endif()
  set(widgetFile FALSE)
  if(rel IN_LIST TK_WIDGET_FILES)
    set(widgetFile TRUE)
  endif()
  file(STRINGS "${SRC}/${rel}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1" header "${line}")
    string(TOLOWER "${header}" lower)
    if(lower MATCHES "(^|/)\\.\\.?(/|$)")
      string(APPEND problems "  ${rel}: includes \"${header}\", a relative path\n")
      continue()
    endif()
    folder_of("${lower}" to)
    if(to)
      if(from AND NOT to IN_LIST allowed)
        string(REPLACE ";" ", " list "${allowed}")
        string(APPEND problems "  ${rel}: includes \"${header}\"; ${from}/ may include ${list} only\n")
      endif()
    elseif(NOT widgetFile)
      get_filename_component(name "${lower}" NAME)
      if(lower MATCHES "(^|/)qt(widgets|gui)/" OR name IN_LIST guiHeaders)
        string(APPEND problems "  ${rel}: includes <${header}>, a widget or GUI header, outside the widget files\n")
      endif()
    endif()
  endforeach()
endforeach()
if(problems)
  message(FATAL_ERROR "Layering rules broken:\n${problems}")
endif()
list(LENGTH sources count)
message(STATUS "Layering rules hold in ${count} files")
