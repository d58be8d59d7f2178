# Installs the build into a fresh prefix and checks that the program, its
# desktop entry and its icons land where desktops look for them, and that
# kestrova-cli comes beside it with its man page and bash completion.
# cmake -DBUILD_DIR=... -DPREFIX=... -P check_install.cmake
cmake_minimum_required(VERSION 3.22)

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(expected bin/kestrova share/applications/kestrova.desktop share/icons/hicolor/scalable/apps/kestrova.svg
    bin/kestrova-cli share/man/man1/kestrova-cli.1 share/bash-completion/completions/kestrova-cli)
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

# The command-line program: Qt Core only, and it runs from the prefix. Qt
# Network comes with its GUI RPC module, loaded by the commands that talk
# to clients.
execute_process(COMMAND readelf -d "${PREFIX}/bin/kestrova-cli" RESULT_VARIABLE result OUTPUT_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output MATCHES "libQt6Core" OR output MATCHES "libQt6(Gui|Widgets|Network)")
  message(FATAL_ERROR "kestrova-cli should link Qt Core and no GUI or network library: ${result} ${output}")
endif()
file(GLOB module "${PREFIX}/lib*/kestrova/kestrova-cli-network.so" "${PREFIX}/lib/*/kestrova/kestrova-cli-network.so")
if(NOT module)
  message(FATAL_ERROR "not installed: the module kestrova-cli-network.so")
endif()
execute_process(COMMAND readelf -d ${module} RESULT_VARIABLE result OUTPUT_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output MATCHES "libQt6Network" OR output MATCHES "libQt6(Gui|Widgets)")
  message(FATAL_ERROR "kestrova-cli-network should link Qt Network and no GUI library: ${result} ${output}")
endif()
# The installed program finds its module: nothing listens on port 1 of the
# loopback address, which makes a client that cannot be reached.
execute_process(COMMAND "${PREFIX}/bin/kestrova-cli" pull --host 127.0.0.1:1
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
if(NOT result EQUAL 3 OR NOT error MATCHES "^127\\.0\\.0\\.1:1: unreachable: ")
  message(FATAL_ERROR "kestrova-cli pull from the prefix: ${result} ${output} ${error}")
endif()
execute_process(COMMAND "${PREFIX}/bin/kestrova-cli" --version RESULT_VARIABLE result OUTPUT_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output MATCHES "^kestrova-cli [0-9]")
  message(FATAL_ERROR "kestrova-cli --version: ${result} ${output}")
endif()

# The man page formats without a warning.
execute_process(COMMAND groff -man -Tutf8 -ww -z "${PREFIX}/share/man/man1/kestrova-cli.1"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output STREQUAL "")
  message(FATAL_ERROR "man page: ${result} ${output}")
endif()

# The completion script, sourced as bash-completion does, completes option names.
execute_process(COMMAND bash --norc -c
                [=[source "$1" && COMP_WORDS=(kestrova-cli set options.proxy_info.http_server_n) && COMP_CWORD=2 && _kestrova_cli && echo "${COMPREPLY[*]}"]=]
                bash "${PREFIX}/share/bash-completion/completions/kestrova-cli"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output STREQUAL "options.proxy_info.http_server_name=\n")
  message(FATAL_ERROR "bash completion: ${result} ${output}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
