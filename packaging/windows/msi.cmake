# Builds skelvo-<version>-win64.msi from a deployed tree with wixl (msitools):
#   cmake -DTREE=<deployed tree> -DVERSION=1.2.3 -DOUTPUT=<file.msi> -P msi.cmake
# cpack runs it after the ZIP and the NSIS installer (CPACK_POST_BUILD_SCRIPTS),
# on the tree they were made from. The UpgradeCode never changes; the
# ProductCode follows from the version, so each version has its own.
cmake_minimum_required(VERSION 3.21)
foreach(var TREE VERSION OUTPUT)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "msi.cmake: -D${var}= is missing")
    endif()
endforeach()
set(here ${CMAKE_CURRENT_LIST_DIR})
include(${here}/firewall.cmake)
find_program(WIXL wixl)
if(NOT WIXL)
    message(FATAL_ERROR "msi.cmake: wixl is missing (Debian's wixl package, from msitools)")
endif()
if(NOT EXISTS "${TREE}/bin/Skelvo.exe")
    message(FATAL_ERROR "msi.cmake: ${TREE} holds no bin/Skelvo.exe")
endif()

set(MSI_UPGRADE_CODE 5C3B6E0A-2F4D-4B8E-9A71-0D6E3F2A8B14)
# Every GUID below is named from this one, so a rebuild of the same tree
# and version gives the same package.
set(namespace 7F1D2C3B-8E4A-4F60-B1D2-93A4C5E6F708)
string(UUID MSI_PRODUCT_CODE NAMESPACE ${namespace} NAME "product ${VERSION}" TYPE SHA1 UPPER)
string(UUID MSI_SHORTCUT_GUID NAMESPACE ${namespace} NAME "component start menu" TYPE SHA1 UPPER)
string(UUID MSI_PATH_GUID NAMESPACE ${namespace} NAME "component system path" TYPE SHA1 UPPER)
set(MSI_VERSION ${VERSION})
get_filename_component(output_dir "${OUTPUT}" DIRECTORY)
get_filename_component(output_dir "${output_dir}" ABSOLUTE)
# wixl takes only paths relative to the .wxs file's folder.
get_filename_component(icon ${here}/../../res/Logo.ico ABSOLUTE)
file(RELATIVE_PATH MSI_ICON "${output_dir}" "${icon}")
set(MSI_SUMMARY "finds network devices and gives them new network settings")
set(MSI_CONTACT "Orvel Engineering")

function(xml_escape out text)
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "\"" "&quot;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE ">" "&gt;" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# One component per file, keyed by the file: its GUID stays with its path
# from version to version, as Windows Installer expects.
get_filename_component(TREE "${TREE}" ABSOLUTE)
set(MSI_COMPONENT_REFS "")
function(emit_directory out relative indent)
    set(xml "")
    file(GLOB entries LIST_DIRECTORIES true RELATIVE "${TREE}/${relative}" "${TREE}/${relative}/*")
    list(SORT entries)
    foreach(entry ${entries})
        if(relative STREQUAL "")
            set(path ${entry})
        else()
            set(path ${relative}/${entry})
        endif()
        string(MD5 hash "${path}")
        string(SUBSTRING ${hash} 0 24 hash)
        xml_escape(name "${entry}")
        if(IS_DIRECTORY "${TREE}/${path}")
            emit_directory(inner "${path}" "${indent}  ")
            string(APPEND xml "${indent}<Directory Id=\"d_${hash}\" Name=\"${name}\">\n${inner}${indent}</Directory>\n")
        else()
            string(UUID guid NAMESPACE ${namespace} NAME "component ${path}" TYPE SHA1 UPPER)
            file(RELATIVE_PATH source "${output_dir}" "${TREE}/${path}")
            xml_escape(source "${source}")
            string(APPEND xml "${indent}<Component Id=\"c_${hash}\" Guid=\"${guid}\" Win64=\"yes\">\n"
                "${indent}  <File Id=\"f_${hash}\" Name=\"${name}\" Source=\"${source}\" KeyPath=\"yes\"/>\n"
                "${indent}</Component>\n")
            set_property(GLOBAL APPEND_STRING PROPERTY msi_refs "      <ComponentRef Id=\"c_${hash}\"/>\n")
        endif()
    endforeach()
    set(${out} "${xml}" PARENT_SCOPE)
endfunction()
emit_directory(MSI_TREE "" "          ")
get_property(MSI_COMPONENT_REFS GLOBAL PROPERTY msi_refs)

string(REGEX REPLACE "\\.msi$" "" wxs "${OUTPUT}")
set(wxs "${wxs}.wxs")
configure_file(${here}/skelvo.wxs.in ${wxs} @ONLY)
execute_process(COMMAND ${WIXL} --arch x64 -o "${OUTPUT}" "${wxs}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "msi.cmake: wixl failed on ${wxs}")
endif()

# What wixl 0.101 cannot express, added to its tables with msibuild.
find_program(MSIBUILD msibuild REQUIRED)
function(sql_quote out text)
    string(REPLACE "'" "''" text "${text}")
    set(${out} "'${text}'" PARENT_SCOPE)
endfunction()
# ADDTOPATH passes into the elevated part of the installation (no Secure
# attribute on wixl's Property).
find_program(MSIINFO msiinfo REQUIRED)
execute_process(COMMAND ${MSIINFO} export "${OUTPUT}" Property OUTPUT_VARIABLE properties RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT properties MATCHES "\nSecureCustomProperties\t([^\r\n]*)")
    message(FATAL_ERROR "msi.cmake: no SecureCustomProperties in ${OUTPUT}")
endif()
# A list of queries holds their semicolons as "|".
string(REPLACE ";" "|" separated "${CMAKE_MATCH_1}")
set(queries
    "UPDATE `Property` SET `Value` = '${separated}|ADDTOPATH' WHERE `Property` = 'SecureCustomProperties'"
    # The PATH entry only with ADDTOPATH=1 (no Condition on wixl's Component).
    "UPDATE `Component` SET `Condition` = 'ADDTOPATH = 1' WHERE `Component` = 'SystemPath'"
    # bin\ appended to the system PATH, taken out on removal (no Environment
    # element in wixl).
    "CREATE TABLE `Environment` (`Environment` CHAR(72) NOT NULL, `Name` CHAR(255) NOT NULL LOCALIZABLE, `Value` CHAR(255) LOCALIZABLE, `Component_` CHAR(72) NOT NULL PRIMARY KEY `Environment`)"
    "INSERT INTO `Environment` (`Environment`, `Name`, `Value`, `Component_`) VALUES ('SkelvoBinOnPath', '=-*PATH', '[~]|[INSTALLDIR]bin', 'SystemPath')"
    "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('RemoveEnvironmentStrings', 3300)"
    "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('WriteEnvironmentStrings', 5200)")
# The firewall rules: netsh from the system folder, not from the PATH,
# deferred and without impersonation (they change the machine), its result
# ignored (a firewall that is off or missing does not stop the
# installation). Type 34: an executable run in a folder (wixl has no
# CustomAction Directory). Added after the files on a first installation,
# removed before the files on a removal, also the removal an upgrade makes.
math(EXPR type "34 + 64 + 1024 + 2048")
set(rules ${SKELVO_FIREWALL_RULES})
set(index 0)
while(rules)
    list(POP_FRONT rules name program)
    math(EXPR index "${index} + 1")
    skelvo_firewall_add_arguments(add "${name}" "[INSTALLDIR]${program}")
    skelvo_firewall_delete_arguments(delete "${name}" "[INSTALLDIR]${program}")
    sql_quote(add "\"[System64Folder]netsh.exe\" ${add}")
    sql_quote(delete "\"[System64Folder]netsh.exe\" ${delete}")
    math(EXPR add_at "4000 + ${index}")     # InstallFiles: 4000
    math(EXPR delete_at "3490 + ${index}")  # RemoveFiles: 3500
    list(APPEND queries
        "INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) VALUES ('FirewallAdd${index}', ${type}, 'INSTALLDIR', ${add})"
        "INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) VALUES ('FirewallDelete${index}', ${type}, 'INSTALLDIR', ${delete})"
        "INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES ('FirewallAdd${index}', 'NOT Installed', ${add_at})"
        "INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES ('FirewallDelete${index}', 'REMOVE~=\"ALL\"', ${delete_at})")
endwhile()
foreach(query IN LISTS queries)
    string(REPLACE "|" ";" query "${query}")
    execute_process(COMMAND ${MSIBUILD} "${OUTPUT}" -q "${query}" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        file(REMOVE "${OUTPUT}")
        message(FATAL_ERROR "msi.cmake: msibuild could not run on ${OUTPUT}: ${query}")
    endif()
endforeach()
message(STATUS "msi.cmake: ${OUTPUT}")
