# SPDX-License-Identifier: MIT
# The files a consumer's build finds the installed driver by: a CMake package
# (find_package(ar0330 1.0 CONFIG) gives ar0330::ar0330) and a pkg-config file.
# Both locate the installation from their own place in it, so a staged
# (DESTDIR) or moved installation works.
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

    # The prefix is found from the .pc file's own folder (pkg-config's
    # pcfiledir); pkg-config adds no sysroot to a path found that way. An
    # absolute library or include folder is taken as it is.
    set(pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
        set(AR0330_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
    else()
        file(RELATIVE_PATH pc_to_prefix /${pc_dir} /)
        string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
        set(AR0330_PC_PREFIX "\${pcfiledir}/${pc_to_prefix}")
    endif()
    foreach(dir LIBDIR INCLUDEDIR)
        if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
            set(AR0330_PC_${dir} "${CMAKE_INSTALL_${dir}}")
        else()
            set(AR0330_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
        endif()
    endforeach()
    configure_file(${AR0330_PACKAGE_TEMPLATES}/ar0330.pc.in ${out}/ar0330.pc @ONLY)
    install(FILES ${out}/ar0330.pc DESTINATION ${pc_dir})
endfunction()
