# The sources that only a Windows build compiles (the *_win.cpp files and every source with a
# Q_OS_WIN or _WIN32 branch), compiled in syntax-only mode by the MinGW-w64 cross compiler
# against the Qt headers of this machine, so that they cannot rot unseen. Qt's headers take
# their Windows branches from the compiler's _WIN32 as they would on Windows; warnings count as
# errors, as nothing else would show them.
# Run as: cmake -DCXX=<x86_64-w64-mingw32-g++> -DROOT=<source tree> -DQT_HEADERS=<Qt include root>
#   -P CheckWindowsSources.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT CXX)
  # ctest counts the test as skipped on this message.
  message("The MinGW-w64 cross compiler (g++-mingw-w64-x86-64, scripts/setup) is not installed")
  return()
endif()

file(GLOB_RECURSE candidates "${ROOT}/src/*.cpp" "${ROOT}/addons/*.cpp")
set(sources "")
foreach(path IN LISTS candidates)
  file(STRINGS "${path}" windowsLines REGEX "Q_OS_WIN|_WIN32")
  if(path MATCHES "_win\\.cpp$" OR windowsLines)
    list(APPEND sources "${path}")
  endif()
endforeach()

# As a Windows build of Qt compiles its users: wide-character Windows calls.
set(flags -std=c++20 -fsyntax-only -Wall -Wextra -Werror -DUNICODE -D_UNICODE
  -I${ROOT}/src -I${ROOT}/addons/include -I${ROOT}/addons/support -isystem ${QT_HEADERS})
foreach(module QtCore QtSerialPort QtSql QtGui QtWidgets)
  list(APPEND flags -isystem ${QT_HEADERS}/${module})
endforeach()

set(failed "")
foreach(path IN LISTS sources)
  file(RELATIVE_PATH rel "${ROOT}" "${path}")
  execute_process(COMMAND ${CXX} ${flags} ${path} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(rc EQUAL 0)
    message(STATUS "compiles for Windows: ${rel}")
  else()
    message("${out}")
    list(APPEND failed ${rel})
  endif()
endforeach()
if(NOT "${ROOT}/src/store/dbf/Platform_win.cpp" IN_LIST sources)
  message(FATAL_ERROR "The Windows sources were not found under ${ROOT}")
endif()
if(failed)
  string(REPLACE ";" ", " failed "${failed}")
  message(FATAL_ERROR "Windows sources that do not compile: ${failed}")
endif()
