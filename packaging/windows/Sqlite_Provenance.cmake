# ALARM_SQLITE_PROVENANCE: where build-sqlite.sh kept SQLite's licence and source beside the
# library, when the programs link SQLite (the history does); empty otherwise. A SQLite without
# them would go out without its notice: that stops the configuration.
set(ALARM_SQLITE_PROVENANCE)
if(TARGET alarm_history)
    cmake_path(GET SQLite3_INCLUDE_DIR PARENT_PATH sqlite_prefix)
    set(ALARM_SQLITE_PROVENANCE ${sqlite_prefix}/share/provenance/sqlite3)
    if(NOT EXISTS ${ALARM_SQLITE_PROVENANCE}/source.txt)
        message(FATAL_ERROR "SQLite for Windows (${SQLite3_INCLUDE_DIR}) has no licence and "
            "source kept beside it: build it with packaging/windows/build-sqlite.sh")
    endif()
endif()
