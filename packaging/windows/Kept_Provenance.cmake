# Where the build scripts kept the licences and sources of what the programs link beside the
# library itself (share/provenance/<package> in its prefix), for the notices. A library without
# them would go out without its notice: that stops the configuration.

# Alarm_Kept_Provenance(<variable> <target> <library> <path> <script> <package>...): in
# <variable>, the kept folder of each <package> in the prefix <path> (a folder of the installed
# library) lies in, when <target> is built; empty otherwise. <library> and <script> (the one in
# packaging/windows that builds it) name it in the message.
function(Alarm_Kept_Provenance Variable Target Library Path Script)
    set(folders)
    if(TARGET ${Target})
        cmake_path(GET Path PARENT_PATH prefix)
        foreach(package IN LISTS ARGN)
            set(kept ${prefix}/share/provenance/${package})
            if(NOT EXISTS ${kept}/source.txt)
                message(FATAL_ERROR "${Library} for Windows (${Path}) has no licence and source "
                    "of ${package} kept beside it: build it with packaging/windows/${Script}")
            endif()
            list(APPEND folders ${kept})
        endforeach()
    endif()
    set(${Variable} ${folders} PARENT_SCOPE)
endfunction()

# SQLite, linked in with the history; libmosquitto and the OpenSSL it links, with the broker;
# nanopb, compiled in with the Sparkplug edge node.
Alarm_Kept_Provenance(ALARM_SQLITE_PROVENANCE alarm_history SQLite "${SQLite3_INCLUDE_DIR}"
    build-sqlite.sh sqlite3)
Alarm_Kept_Provenance(ALARM_MOSQUITTO_PROVENANCE alarm_broker libmosquitto
    "${Mosquitto_INCLUDE_DIR}" build-mosquitto.sh mosquitto openssl)
Alarm_Kept_Provenance(ALARM_NANOPB_PROVENANCE alarm_nanopb nanopb "${Nanopb_SOURCE_DIR}"
    build-nanopb.sh nanopb)
