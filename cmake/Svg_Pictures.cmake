# Renders SVG drawings to PNG at build time on the build machine (also when cross-compiling).
find_program(RSVG_CONVERT rsvg-convert REQUIRED)

# Renders Svg at each zoom in percent to <Out_Dir>/<name>_<percent>.png and appends the PNG
# paths to the list named Out_Var.
function(render_svg_zooms Out_Var Svg Out_Dir)
    get_filename_component(name ${Svg} NAME_WE)
    set(pngs ${${Out_Var}})
    foreach(percent IN LISTS ARGN)
        set(png ${Out_Dir}/${name}_${percent}.png)
        math(EXPR whole "${percent} / 100")
        math(EXPR part "${percent} % 100")
        add_custom_command(OUTPUT ${png}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${Out_Dir}
            COMMAND ${RSVG_CONVERT} --zoom ${whole}.${part} --output ${png} ${Svg}
            DEPENDS ${Svg} VERBATIM)
        list(APPEND pngs ${png})
    endforeach()
    set(${Out_Var} ${pngs} PARENT_SCOPE)
endfunction()
