# SPDX-License-Identifier: MIT
# The files a consumer's build finds the installed driver by: a CMake package
# (find_package(ar0330 1.0 CONFIG) gives ar0330::ar0330) and a pkg-config file.
# Both locate the installation from their own place in it, so a staged
# (DESTDIR) or moved installation works; the pkg-config file of an install
# under /usr names /usr instead.
include(CMakePackageConfigHelpers)

set(AR0330_PACKAGE_TEMPLATES ${CMAKE_CURRENT_LIST_DIR}/package)

# ar0330_install_package(<export set>): installs the export set as the CMake
# package ar0330 and writes and installs ar0330.pc.
function(ar0330_install_package export_set)
    set(cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/ar0330)
    set(out ${PROJECT_BINARY_DIR}/package)
    install(EXPORT ${export_set} NAMESPACE ar0330:: FILE ar0330Targets.cmake
            DESTINATION ${cmake_dir})
    configure_package_config_file(${AR0330_PACKAGE_TEMPLATES}/ar0330Config.cmake.in
                                  ${out}/ar0330Config.cmake INSTALL_DESTINATION ${cmake_dir})
    # A 1.x package serves any request for 1.x; the pointer size must match.
    write_basic_package_version_file(${out}/ar0330ConfigVersion.cmake
                                     COMPATIBILITY SameMajorVersion)
    install(FILES ${out}/ar0330Config.cmake ${out}/ar0330ConfigVersion.cmake
            DESTINATION ${cmake_dir})

    # The .pc file is written at install time, for the prefix installed to
    # (cmake --install --prefix): under /usr it names that prefix, so that
    # pkg-config knows its folders for system ones and prints no -L or -I for
    # them; under any other it finds the prefix from its own folder
    # (pkg-config's pcfiledir), so a moved installation works. An absolute
    # library or include folder is taken as it is.
    set(pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
        set(pc_to_prefix "")
    else()
        file(RELATIVE_PATH pc_to_prefix /${pc_dir} /)
        string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
    endif()
    foreach(dir LIBDIR INCLUDEDIR)
        if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
            set(AR0330_PC_${dir} "${CMAKE_INSTALL_${dir}}")
        else()
            set(AR0330_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
        endif()
    endforeach()
    install(CODE "
        set(AR0330_PC_LIBDIR [[${AR0330_PC_LIBDIR}]])
        set(AR0330_PC_INCLUDEDIR [[${AR0330_PC_INCLUDEDIR}]])
        set(PROJECT_DESCRIPTION [[${PROJECT_DESCRIPTION}]])
        set(PROJECT_VERSION [[${PROJECT_VERSION}]])
        if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\" OR [[${pc_to_prefix}]] STREQUAL \"\")
            set(AR0330_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
        else()
            set(AR0330_PC_PREFIX [[\${pcfiledir}/${pc_to_prefix}]])
        endif()
        set(pc_file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${pc_dir}/ar0330.pc\")
        message(STATUS \"Installing: \${pc_file}\")
        configure_file([[${AR0330_PACKAGE_TEMPLATES}/ar0330.pc.in]] \${pc_file} @ONLY)
        list(APPEND CMAKE_INSTALL_MANIFEST_FILES \${pc_file})
    ")
endfunction()

# ar0330_install_tool(<target>...): installs the desk kit (ar0330-sim and the
# simulated platform's libraries) as the component `tools`, which a plain
# install leaves out: `cmake --install <dir> --component tools`. Programs go
# to the bin folder, libraries to <libdir>/ar0330; each that links a shared
# library of the project finds it, and the installed driver, from its own
# place, so a staged or moved tree works. (CMake can only rewrite an RPATH
# the build gave the file, so one that links none of them gets none.) The
# build's RPATH is relative to $ORIGIN as well: install rewrites it in place,
# and an absolute one would leave the build folder's length in the file.
# The libraries are the kit's own, linked by nothing outside it; their
# SONAME carries the project's major version (libNAME.so.1), as packaging
# tools (dpkg-shlibdeps) read a library's name and version from it, and the
# plain name (libNAME.so), which LD_PRELOAD and the tests name, is installed
# as the link to it.
function(ar0330_install_tool)
    set(tools_libdir ${CMAKE_INSTALL_LIBDIR}/ar0330)
    foreach(target IN LISTS ARGN)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "EXECUTABLE")
            set(from ${CMAKE_INSTALL_FULL_BINDIR})
        else()
            set(from ${CMAKE_INSTALL_PREFIX}/${tools_libdir})
        endif()
        set(links_ours OFF)
        get_target_property(links ${target} LINK_LIBRARIES)
        foreach(link IN LISTS links)
            if(TARGET ${link})
                get_target_property(link_type ${link} TYPE)
                if(link_type STREQUAL "SHARED_LIBRARY")
                    set(links_ours ON)
                endif()
            endif()
        endforeach()
        if(links_ours)
            set(rpath "")
            foreach(to ${CMAKE_INSTALL_PREFIX}/${tools_libdir} ${CMAKE_INSTALL_FULL_LIBDIR})
                file(RELATIVE_PATH relative ${from} ${to})
                list(APPEND rpath "$ORIGIN/${relative}")
            endforeach()
            list(TRANSFORM rpath REPLACE "/$" "")
            set_target_properties(${target} PROPERTIES INSTALL_RPATH "${rpath}"
                                                       BUILD_RPATH_USE_ORIGIN ON)
        endif()
        if(type STREQUAL "SHARED_LIBRARY")
            set_target_properties(${target} PROPERTIES SOVERSION ${PROJECT_VERSION_MAJOR})
        endif()
        install(TARGETS ${target} COMPONENT tools EXCLUDE_FROM_ALL
                RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
                LIBRARY DESTINATION ${tools_libdir})
    endforeach()
endfunction()
