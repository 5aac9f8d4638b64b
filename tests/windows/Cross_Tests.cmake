# Tests of a Windows build made on Linux: no GoogleTest for the target is packaged, so it is
# built from Debian's sources, and the suites run as whole executables under Wine, one ctest
# entry each; their own output names every test.
set(ALARM_DECODER_GTEST_SOURCE /usr/src/googletest
    CACHE PATH "GoogleTest sources to build for the target system")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${ALARM_DECODER_GTEST_SOURCE} googletest EXCLUDE_FROM_ALL SYSTEM)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine_run.sh)

# Tests that cannot pass under Wine, each with its reason there.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/wine_exclusions.txt)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/wine_exclusions.txt exclusion_lines REGEX "^[A-Za-z]")
list(TRANSFORM exclusion_lines REPLACE "[ #].*$" "")
list(JOIN exclusion_lines ":" excluded)

# Each suite writes a report beside it for the summary of script/windows-test.
function(Alarm_Discover_Tests Target)
    cmake_parse_arguments(Arg "" "" "PROPERTIES" ${ARGN})
    add_test(NAME ${Target} COMMAND ${Target} --gtest_output=xml:${Target}.xml)
    set_tests_properties(${Target} PROPERTIES TIMEOUT 900 ${Arg_PROPERTIES})
    # Qt's offscreen platform on Windows reads the fonts of one folder: Windows' own, where
    # script/windows-test puts Wine's. Wine hides the caller's QT_ variables from a program
    # and hands it WINEQT_ ones under their Qt names.
    set_property(TEST ${Target} APPEND PROPERTY ENVIRONMENT GTEST_FILTER=-${excluded}
        WINEQT_QPA_FONTDIR=C:/windows/Fonts)
endfunction()

if(ALARM_DECODER_BUILD_UI)
    add_test(NAME end_to_end
        COMMAND ${CMAKE_CURRENT_LIST_DIR}/end_to_end.sh $<TARGET_FILE:alarm_decoder>
                ${PROJECT_SOURCE_DIR}/alarm_decoder/resources/HelpStr_01.txt)
    set_tests_properties(end_to_end PROPERTIES TIMEOUT 300)
    # Printing under Wine through a scheduler of its own; skipped where that cannot run.
    add_test(NAME print_under_wine
        COMMAND ${CMAKE_CURRENT_LIST_DIR}/print_under_wine.sh $<TARGET_FILE:alarm_decoder>)
    set_tests_properties(print_under_wine PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77)

    # What Windows users install: the program's resources, and the zip and the MSI that
    # packaging/windows/pack.sh makes after the build (script/windows runs it), read back on
    # Linux, signed with a throwaway certificate, and installed, upgraded and removed under Wine.
    # The changelog's version is the project's (packaging/windows checks it).
    add_test(NAME windows_exe_resources
        COMMAND ${CMAKE_CURRENT_LIST_DIR}/exe_resources.py $<TARGET_FILE:alarm_decoder>
                ${PROJECT_VERSION} ${CMAKE_BINARY_DIR}/packaging/windows/alarm_decoder.ico)
    foreach(name IN ITEMS msi_tables signing msi_install)
        add_test(NAME windows_${name}
            COMMAND ${CMAKE_CURRENT_LIST_DIR}/${name}.sh ${CMAKE_BINARY_DIR})
    endforeach()
    set_tests_properties(windows_exe_resources windows_msi_tables windows_signing
        windows_msi_install PROPERTIES TIMEOUT 600)
endif()
