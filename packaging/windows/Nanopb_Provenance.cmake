# ALARM_NANOPB_PROVENANCE: where build-nanopb.sh kept nanopb's licence and source beside its
# run-time, when the programs compile it in (the Sparkplug edge node does); empty otherwise.
# nanopb without them would go out without its notice: that stops the configuration.
set(ALARM_NANOPB_PROVENANCE)
if(TARGET alarm_nanopb)
    cmake_path(GET Nanopb_SOURCE_DIR PARENT_PATH nanopb_prefix)
    set(ALARM_NANOPB_PROVENANCE ${nanopb_prefix}/share/provenance/nanopb)
    if(NOT EXISTS ${ALARM_NANOPB_PROVENANCE}/source.txt)
        message(FATAL_ERROR "nanopb for Windows (${Nanopb_SOURCE_DIR}) has no licence and "
            "source kept beside it: keep it with packaging/windows/build-nanopb.sh")
    endif()
endif()
