# Run as a test: fails when a file of the core includes a Qt header.
file(GLOB_RECURSE core_files "${SOURCE_DIR}/decoder/*" "${SOURCE_DIR}/settings/*"
     "${SOURCE_DIR}/cw/*" "${SOURCE_DIR}/sids/*" "${SOURCE_DIR}/audio/*" "${SOURCE_DIR}/tools/siggen/*")
foreach(file IN LISTS core_files)
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](Q|qcustomplot)")
    if(includes)
        message(FATAL_ERROR "${file} includes a Qt header: ${includes}")
    endif()
endforeach()
