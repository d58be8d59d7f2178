# The program's Windows resources: icon 128, the manifest (common controls 6,
# invoker execution level, DPI awareness) and the version record, all named
# by res/kestrova.rc. Included by the program's build and by the resource
# check (scripts/steps/40-winres.sh), which links a small program with them.
set(KESTROVA_RESOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/../res)
cmake_path(NORMAL_PATH KESTROVA_RESOURCE_DIR)

# Links the resources into the executable `target`.
function(kestrova_link_windows_resources target)
  set(rc ${KESTROVA_RESOURCE_DIR}/kestrova.rc)
  target_sources(${target} PRIVATE ${rc})
  # The resource file names the icon and the manifest beside it.
  set_property(SOURCE ${rc} APPEND PROPERTY INCLUDE_DIRECTORIES ${KESTROVA_RESOURCE_DIR})
  if(MSVC)
    # The manifest is the resource file's; the linker's own would clash with it.
    target_link_options(${target} PRIVATE /MANIFEST:NO)
  endif()
endfunction()
