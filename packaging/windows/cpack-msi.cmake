# cpack runs this after each package it makes (CPACK_POST_BUILD_SCRIPTS): after
# the NSIS installer, the MSI from the same tree, beside it.
if(CPACK_GENERATOR STREQUAL "NSIS")
    execute_process(COMMAND "${CPACK_SKELVO_CMAKE}"
        "-DTREE=${CPACK_TEMPORARY_DIRECTORY}" "-DVERSION=${CPACK_PACKAGE_VERSION}"
        "-DOUTPUT=${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.msi"
        -P "${CPACK_SKELVO_MSI_SCRIPT}"
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "The MSI could not be made")
    endif()
endif()
