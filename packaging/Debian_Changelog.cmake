# debian_changelog_top(<file> <version_var> <date_var> <maintainer_var>)
#
# Reads the newest entry of a Debian changelog: its version, its date as YYYY-MM-DD, and the
# "Name <address>" that signed it, so the package, its metadata and its manual page all follow
# the changelog.
function(debian_changelog_top file version_var date_var maintainer_var)
    file(STRINGS ${file} heading LIMIT_COUNT 1)
    if(NOT heading MATCHES "^[a-z0-9.+-]+ \\(([^)]+)\\) ")
        message(FATAL_ERROR "${file}: no version in the first line '${heading}'")
    endif()
    set(version ${CMAKE_MATCH_1})
    file(STRINGS ${file} trailers REGEX "^ -- ")
    list(GET trailers 0 trailer)
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    if(NOT trailer MATCHES "^ -- (.+ <[^>]+>)  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
        message(FATAL_ERROR "${file}: the first entry's trailer line is malformed: '${trailer}'")
    endif()
    set(maintainer ${CMAKE_MATCH_1})
    set(day ${CMAKE_MATCH_2})
    set(year ${CMAKE_MATCH_4})
    list(FIND months ${CMAKE_MATCH_3} month)
    if(month EQUAL -1)
        message(FATAL_ERROR "${file}: no month '${CMAKE_MATCH_3}' in '${trailer}'")
    endif()
    math(EXPR month "${month} + 1")
    string(LENGTH ${month} digits)
    string(LENGTH ${day} day_digits)
    if(digits EQUAL 1)
        set(month 0${month})
    endif()
    if(day_digits EQUAL 1)
        set(day 0${day})
    endif()
    set(${version_var} ${version} PARENT_SCOPE)
    set(${date_var} ${year}-${month}-${day} PARENT_SCOPE)
    set(${maintainer_var} ${maintainer} PARENT_SCOPE)
endfunction()

# project_release(<version_var> <date_var> <maintainer_var>)
#
# The newest entry of packaging/changelog, the one version source of every package, Linux's and
# Windows': it must name the project's version.
function(project_release version_var date_var maintainer_var)
    debian_changelog_top(${PROJECT_SOURCE_DIR}/packaging/changelog version date maintainer)
    if(NOT version STREQUAL PROJECT_VERSION)
        message(FATAL_ERROR "packaging/changelog names ${version} first, "
                            "the project is ${PROJECT_VERSION}: add an entry for this version")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${PROJECT_SOURCE_DIR}/packaging/changelog)
    set(${version_var} ${version} PARENT_SCOPE)
    set(${date_var} ${date} PARENT_SCOPE)
    set(${maintainer_var} ${maintainer} PARENT_SCOPE)
endfunction()
