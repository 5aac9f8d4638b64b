# Tests of a Windows build made on Linux: no GoogleTest for the target is packaged, so it is
# built from Debian's sources, and the suites run as whole executables under Wine, one ctest
# entry each; their own output names every test.
set(ALARM_DECODER_GTEST_SOURCE /usr/src/googletest
    CACHE PATH "GoogleTest sources to build for the target system")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${ALARM_DECODER_GTEST_SOURCE} googletest EXCLUDE_FROM_ALL SYSTEM)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine_run.sh)

# Tests that cannot pass under Wine, each with its reason there, and the window tests that run
# on Qt's Windows platform instead of offscreen.
function(Alarm_Test_List Variable File)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${File})
    file(STRINGS ${File} lines REGEX "^[A-Za-z]")
    list(TRANSFORM lines REPLACE "[ #].*$" "")
    set(${Variable} ${lines} PARENT_SCOPE)
endfunction()
Alarm_Test_List(excluded ${CMAKE_CURRENT_LIST_DIR}/wine_exclusions.txt)
Alarm_Test_List(on_windows_platform ${CMAKE_CURRENT_LIST_DIR}/windows_platform_tests.txt)
list(JOIN on_windows_platform ":" on_windows_platform)
list(APPEND excluded ${on_windows_platform})
list(JOIN excluded ":" not_offscreen)

# Each suite writes a report beside it for the summary of script/windows-test.
function(Alarm_Discover_Tests Target)
    cmake_parse_arguments(Arg "" "" "PROPERTIES" ${ARGN})
    add_test(NAME ${Target} COMMAND ${Target} --gtest_output=xml:${Target}.xml)
    set_tests_properties(${Target} PROPERTIES TIMEOUT 900 ${Arg_PROPERTIES})
    # Qt's offscreen platform on Windows reads the fonts of one folder: Windows' own, where
    # script/windows-test puts Wine's. Wine hides the caller's QT_ variables from a program
    # and hands it WINEQT_ ones under their Qt names.
    set_property(TEST ${Target} APPEND PROPERTY ENVIRONMENT
        GTEST_FILTER=-${not_offscreen} WINEQT_QPA_FONTDIR=C:/windows/Fonts)
endfunction()

# The window tests that measure with Windows' font system, on Qt's Windows platform: real
# windows on the test desktop, placed and framed by Wine.
function(Alarm_Windows_Platform_Tests Target)
    set(name ${Target}.windows_platform)
    add_test(NAME ${name} COMMAND ${Target} --gtest_output=xml:${name}.xml)
    set_tests_properties(${name} PROPERTIES TIMEOUT 900 ENVIRONMENT
        "GTEST_FILTER=${on_windows_platform};WINEQT_QPA_PLATFORM=windows")
endfunction()

if(ALARM_DECODER_BUILD_UI)
    # The terminal program as on Linux, under Wine against the same Modbus server on loopback.
    add_test(NAME alarm_decode
        COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tests/controller/test_alarm_decode.py
                $<TARGET_FILE:alarm_decode>)
    set_tests_properties(alarm_decode PROPERTIES TIMEOUT 900)
    # The alarm history it keeps and reads back, as on Linux; and in the place Windows gives a
    # user's data, where a watch that names none keeps it. Their watches, and those above,
    # write the one Wine user's history.
    add_test(NAME alarm_history
        COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tests/controller/test_history.py
                $<TARGET_FILE:alarm_decode>)
    add_test(NAME history_default_path
        COMMAND ${CMAKE_CURRENT_LIST_DIR}/history_default_path.py $<TARGET_FILE:alarm_decode>)
    set_tests_properties(alarm_history PROPERTIES TIMEOUT 900)
    set_tests_properties(history_default_path PROPERTIES TIMEOUT 300)
    set_tests_properties(alarm_decode alarm_history history_default_path PROPERTIES
        RESOURCE_LOCK wine_user_history)
    # Publishing to Debian's mosquitto broker on loopback through the libmosquitto and OpenSSL
    # built for Windows, read with mosquitto_sub, as on Linux; its watches keep no history.
    add_test(NAME alarm_broker
        COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tests/broker/test_broker.py
                $<TARGET_FILE:alarm_decode>)
    set_tests_properties(alarm_broker PROPERTIES TIMEOUT 900)
    # The edge node to the same broker and host as on Linux, its payloads encoded by the nanopb
    # run-time build-nanopb.sh kept, decoded by Python's protobuf and Eclipse Tahu's decoder.
    add_test(NAME alarm_sparkplug
        COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tests/sparkplug/test_sparkplug.py
                $<TARGET_FILE:alarm_decode>
                ${PROJECT_SOURCE_DIR}/alarm_decoder/sparkplug/sparkplug_b.proto)
    set_tests_properties(alarm_sparkplug PROPERTIES TIMEOUT 900)
    # The window's Read from Controller, through the terminal program beside it.
    add_test(NAME read_controller
        COMMAND ${CMAKE_CURRENT_LIST_DIR}/read_controller.sh $<TARGET_FILE:alarm_decoder>
                $<TARGET_FILE:alarm_decode>)
    set_tests_properties(read_controller PROPERTIES TIMEOUT 300)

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
    # Linux, signed with a throwaway certificate, and installed, upgraded and removed under Wine,
    # an edited help file with them. The changelog's version is the project's
    # (packaging/windows checks it).
    add_test(NAME windows_exe_resources
        COMMAND ${CMAKE_CURRENT_LIST_DIR}/exe_resources.py $<TARGET_FILE:alarm_decoder>
                ${PROJECT_VERSION} ${CMAKE_BINARY_DIR}/packaging/windows/alarm_decoder.ico)
    add_test(NAME windows_terminal_resources
        COMMAND ${CMAKE_CURRENT_LIST_DIR}/exe_resources.py --name windows_terminal_resources
                $<TARGET_FILE:alarm_decode> ${PROJECT_VERSION}
                ${CMAKE_BINARY_DIR}/packaging/windows/alarm_decoder.ico)
    foreach(name IN ITEMS msi_tables signing msi_install msi_help_file msi_service)
        add_test(NAME windows_${name}
            COMMAND ${CMAKE_CURRENT_LIST_DIR}/${name}.sh ${CMAKE_BINARY_DIR})
    endforeach()
    set_tests_properties(windows_exe_resources windows_terminal_resources windows_msi_tables windows_signing
        windows_msi_install windows_msi_help_file windows_msi_service PROPERTIES TIMEOUT 600)
    # They install the one product into the one Wine prefix.
    set_tests_properties(windows_msi_install windows_msi_help_file windows_msi_service PROPERTIES
        RESOURCE_LOCK alarm_decoder_msi)

    # The licences and notices in the zip and the MSI against what the Qt build compiled, and
    # their writer against a small build's kept sources, changed so that a part would go out
    # without its notice.
    include(${PROJECT_SOURCE_DIR}/packaging/windows/Kept_Provenance.cmake)
    add_test(NAME windows_notices
        COMMAND ${CMAKE_CURRENT_LIST_DIR}/packaged_notices.py ${CMAKE_BINARY_DIR}
                ${QT6_INSTALL_PREFIX}/share/provenance ${ALARM_SQLITE_PROVENANCE}
                ${ALARM_MOSQUITTO_PROVENANCE} ${ALARM_NANOPB_PROVENANCE})
    add_test(NAME windows_notices_fixture COMMAND ${CMAKE_CURRENT_LIST_DIR}/notices.sh)

    # The same program with Windows' display scale at 150 %: it switches the prefix's
    # resolution while it runs, so nothing else runs beside it.
    add_test(NAME end_to_end_144dpi
        COMMAND ${CMAKE_CURRENT_LIST_DIR}/scaled_screen.sh $<TARGET_FILE:alarm_decoder>
                ${PROJECT_SOURCE_DIR}/alarm_decoder/resources/HelpStr_01.txt
                ${PROJECT_BINARY_DIR}/alarm_decoder/ui/logos)
    set_tests_properties(end_to_end_144dpi PROPERTIES TIMEOUT 300 RUN_SERIAL ON)
    # At 150 % on laptop screens too short for the decode window, on displays of its own.
    add_test(NAME fit_screen_150
        COMMAND ${CMAKE_CURRENT_LIST_DIR}/fit_screen.sh $<TARGET_FILE:alarm_decoder>
                ${PROJECT_SOURCE_DIR}/alarm_decoder/resources/HelpStr_01.txt)
    set_tests_properties(fit_screen_150 PROPERTIES TIMEOUT 300 RUN_SERIAL ON)
endif()
