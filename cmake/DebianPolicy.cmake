# Run by CPack in the staging folder of the Debian package, after the
# install and before packing: manual pages compressed, the changelog and
# the copyright file in /usr/share/doc/kestrova/, as Debian's policy wants.
# The folders come from DebianPackage.cmake, as installed under the prefix.
find_program(GZIP gzip REQUIRED)
set(man "${CPACK_TEMPORARY_DIRECTORY}${CPACK_KESTROVA_MANDIR}")
file(GLOB_RECURSE pages "${man}/*.[1-9]")
if(NOT pages)
  message(FATAL_ERROR "no manual page under ${man}")
endif()
foreach(page ${pages})
  execute_process(COMMAND ${GZIP} -9nf "${page}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
set(doc "${CPACK_TEMPORARY_DIRECTORY}${CPACK_KESTROVA_DOCDIR}")
file(MAKE_DIRECTORY "${doc}")
file(COPY_FILE "${CPACK_KESTROVA_DEBIAN_DIR}/copyright" "${doc}/copyright")
execute_process(COMMAND ${GZIP} -9nc "${CPACK_KESTROVA_DEBIAN_DIR}/changelog"
                OUTPUT_FILE "${doc}/changelog.gz" COMMAND_ERROR_IS_FATAL ANY)
file(CHMOD "${doc}/copyright" "${doc}/changelog.gz" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
