# Installs the build into a fresh prefix and checks that the program, its
# desktop entry and its icons land where desktops look for them.
# cmake -DBUILD_DIR=... -DPREFIX=... -P check_install.cmake
cmake_minimum_required(VERSION 3.22)
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(expected bin/kestrova share/applications/kestrova.desktop share/icons/hicolor/scalable/apps/kestrova.svg)
foreach(size 16 24 32 48 256)
  list(APPEND expected share/icons/hicolor/${size}x${size}/apps/kestrova.png)
endforeach()
foreach(path ${expected})
  if(NOT EXISTS "${PREFIX}/${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()

execute_process(COMMAND desktop-file-validate "${PREFIX}/share/applications/kestrova.desktop"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output STREQUAL "")
  message(FATAL_ERROR "desktop entry: ${result} ${output}")
endif()
file(STRINGS "${PREFIX}/share/applications/kestrova.desktop" entry)
foreach(line "Exec=kestrova" "Icon=kestrova")
  if(NOT line IN_LIST entry)
    message(FATAL_ERROR "desktop entry lacks ${line}")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
