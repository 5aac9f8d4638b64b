# ALARM_MOSQUITTO_PROVENANCE: where build-mosquitto.sh kept the licences and sources of
# libmosquitto and of the OpenSSL it links, when the programs publish to a broker; empty
# otherwise. Either without them would go out without its notice: that stops the configuration.
set(ALARM_MOSQUITTO_PROVENANCE)
if(TARGET alarm_broker)
    cmake_path(GET Mosquitto_INCLUDE_DIR PARENT_PATH mosquitto_prefix)
    foreach(package IN ITEMS mosquitto openssl)
        set(kept ${mosquitto_prefix}/share/provenance/${package})
        if(NOT EXISTS ${kept}/source.txt)
            message(FATAL_ERROR "libmosquitto for Windows (${Mosquitto_INCLUDE_DIR}) has no "
                "licence and source of ${package} kept beside it: build it with "
                "packaging/windows/build-mosquitto.sh")
        endif()
        list(APPEND ALARM_MOSQUITTO_PROVENANCE ${kept})
    endforeach()
endif()
