# Fills skelvo-cli's manual page with what its --help says of --family, so
# the page names the families of the program it comes with.
#   cmake -DPROGRAM=skelvo-cli -DTEMPLATE=page.template -DOUTPUT=page -P fill-from-help.cmake
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=LANGUAGE LC_ALL=C LANG=C ASAN_OPTIONS=detect_leaks=0 ${PROGRAM} --help
    OUTPUT_VARIABLE help
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --help failed: ${status}")
endif()
# The option's text runs from its name to the next option, over wrapped lines.
if(NOT help MATCHES "\n +--family <F> +([^\n]*(\n +[^ -][^\n]*)*)")
    message(FATAL_ERROR "${PROGRAM} --help shows no --family")
endif()
string(REGEX REPLACE "[ \n]+" " " SKELVO_CLI_FAMILY_HELP "${CMAKE_MATCH_1}")
string(STRIP "${SKELVO_CLI_FAMILY_HELP}" SKELVO_CLI_FAMILY_HELP)
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
