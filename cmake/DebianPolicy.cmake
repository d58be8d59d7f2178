# Run by CPack in the staging folder of the Debian package, after the
# install and before packing: manual pages compressed, the changelog and
# the copyright file in /usr/share/doc/kestrova/, as Debian's policy wants.
find_program(GZIP gzip REQUIRED)
file(GLOB_RECURSE roots LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*/share/man")
if(NOT roots)
  message(FATAL_ERROR "no share/man under ${CPACK_TEMPORARY_DIRECTORY}")
endif()
list(GET roots 0 man)
get_filename_component(share "${man}" DIRECTORY)
file(GLOB_RECURSE pages "${man}/*.[1-9]")
foreach(page ${pages})
  execute_process(COMMAND ${GZIP} -9nf "${page}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
set(doc "${share}/doc/kestrova")
file(MAKE_DIRECTORY "${doc}")
file(COPY_FILE "${CPACK_KESTROVA_DEBIAN_DIR}/copyright" "${doc}/copyright")
execute_process(COMMAND ${GZIP} -9nc "${CPACK_KESTROVA_DEBIAN_DIR}/changelog"
                OUTPUT_FILE "${doc}/changelog.gz" COMMAND_ERROR_IS_FATAL ANY)
file(CHMOD "${doc}/copyright" "${doc}/changelog.gz" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
