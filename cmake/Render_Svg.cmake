# render_svg(<target> SVG <file> SIZES <size>... [OUTPUT_DIR <dir>] [NAME <name>])
#
# Renders one SVG picture to PNG files at build time with rsvg-convert, which runs on the build
# machine, so this works unchanged when cross-compiling. A size is either N (N x N pixels) or
# WxH; the picture is scaled to exactly that, so give sizes of the picture's own aspect ratio.
# Each size is written to <dir>/<name>-<size>.png; <dir> defaults to a folder named after the
# target in the current binary dir, <name> to the SVG's name without its extension.
#
# Creates the custom target <target>, built by default, whose RENDERED_FILES property lists
# the PNG files in the order of SIZES, and RENDERED_SIZES the sizes. Use the files as sources
# (qt_add_resources, install) in the directory that called render_svg; elsewhere read them from
# the property and add a dependency on <target>.
function(render_svg target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "SVG;OUTPUT_DIR;NAME" "SIZES")
    if(NOT arg_SVG OR NOT arg_SIZES)
        message(FATAL_ERROR "render_svg(${target}): SVG and SIZES are required")
    endif()
    cmake_path(ABSOLUTE_PATH arg_SVG BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT arg_OUTPUT_DIR)
        set(arg_OUTPUT_DIR ${CMAKE_CURRENT_BINARY_DIR}/${target})
    endif()
    if(NOT arg_NAME)
        cmake_path(GET arg_SVG STEM arg_NAME)
    endif()
    # A program of the build machine, never one of a cross-compiling target's sysroot.
    find_program(RSVG_CONVERT rsvg-convert REQUIRED NO_CMAKE_FIND_ROOT_PATH)

    set(outputs)
    foreach(size IN LISTS arg_SIZES)
        if(size MATCHES "^([1-9][0-9]*)x([1-9][0-9]*)$")
            set(width ${CMAKE_MATCH_1})
            set(height ${CMAKE_MATCH_2})
        elseif(size MATCHES "^[1-9][0-9]*$")
            set(width ${size})
            set(height ${size})
        else()
            message(FATAL_ERROR "render_svg(${target}): size '${size}' is neither N nor WxH")
        endif()
        set(png ${arg_OUTPUT_DIR}/${arg_NAME}-${size}.png)
        add_custom_command(OUTPUT ${png}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${arg_OUTPUT_DIR}
            COMMAND ${RSVG_CONVERT} --width=${width} --height=${height}
                    --output=${png} ${arg_SVG}
            DEPENDS ${arg_SVG}
            COMMENT "Rendering ${arg_NAME} at ${size} pixels"
            VERBATIM)
        list(APPEND outputs ${png})
    endforeach()
    add_custom_target(${target} ALL DEPENDS ${outputs})
    set_target_properties(${target} PROPERTIES
        RENDERED_FILES "${outputs}" RENDERED_SIZES "${arg_SIZES}")
endfunction()
