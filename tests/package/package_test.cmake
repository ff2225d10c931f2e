# SPDX-License-Identifier: MIT
# The steps of the package tests (STEP): install, find_package, pkg_config.
# SETTINGS names the file with the build's paths, compiler and emulator.
include(${SETTINGS})

set(stage ${WORK_DIR}/stage)
set(prefix /usr)
set(root ${stage}${prefix})

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
        list(JOIN ARGN " " command)
        message(FATAL_ERROR "${command} failed (${rc}):\n${out}")
    endif()
    set(output "${out}" PARENT_SCOPE)
endfunction()

# Runs the consumer as the target runs it and checks what it reports.
function(run_consumer program)
    run(${EMULATOR} ${program})
    if(NOT output MATCHES "consumer: registered, black level [0-9]+, unregistered")
        message(FATAL_ERROR "unexpected output of ${program}:\n${output}")
    endif()
    message(STATUS "${output}")
endfunction()

if(STEP STREQUAL "install")
    file(REMOVE_RECURSE ${stage})
    run(${CMAKE_COMMAND} -E env DESTDIR=${stage} ${CMAKE_COMMAND} --install ${BUILD_DIR}
        --prefix ${prefix})
    set(cmake_dir ${LIBDIR}/cmake/ar0330)
    set(pc_file ${LIBDIR}/pkgconfig/ar0330.pc)
    foreach(file ${LIBDIR}/libar0330.so.${VERSION} ${LIBDIR}/libar0330.so.1 ${LIBDIR}/libar0330.so
                 ${INCLUDEDIR}/ar0330/ar0330.h ${INCLUDEDIR}/ar0330/types.h
                 ${INCLUDEDIR}/ar0330/host.h ${cmake_dir}/ar0330Config.cmake
                 ${cmake_dir}/ar0330ConfigVersion.cmake ${cmake_dir}/ar0330Targets.cmake
                 ${pc_file} ${DOCDIR}/LICENSE)
        if(NOT EXISTS ${root}/${file})
            message(FATAL_ERROR "the install lacks ${prefix}/${file}")
        endif()
    endforeach()
    # Relocatable: the package files name no folder of this machine, not even
    # the prefix they were installed for.
    file(GLOB package_files ${root}/${cmake_dir}/*.cmake)
    foreach(file IN LISTS package_files ITEMS ${root}/${pc_file})
        file(READ ${file} text)
        foreach(path ${BUILD_DIR} ${SOURCE_DIR} ${CONFIGURED_PREFIX} ${stage} "${prefix}/")
            string(FIND "${text}" "${path}" at)
            if(NOT at EQUAL -1)
                message(FATAL_ERROR "${file} names ${path}")
            endif()
        endforeach()
    endforeach()

elseif(STEP STREQUAL "find_package")
    set(build ${WORK_DIR}/find_package)
    file(REMOVE_RECURSE ${build} ${build}-0.9)
    list(JOIN C_FLAGS " " flags)
    if(TOOLCHAIN_FILE)
        # As a cross build system does: the staged tree is searched as a
        # root, like the target's own sysroot.
        set(toolchain ${WORK_DIR}/staged-toolchain.cmake)
        file(WRITE ${toolchain} "include([[${TOOLCHAIN_FILE}]])\n"
                                "list(APPEND CMAKE_FIND_ROOT_PATH [[${stage}]])\n")
        set(where -DCMAKE_TOOLCHAIN_FILE=${toolchain})
    else()
        set(where -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_PREFIX_PATH=${root})
    endif()
    set(configure ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -G ${GENERATOR} ${where}
                  -DCMAKE_C_FLAGS=${flags} -DAR0330_EXPECT_DIR=${root}/${LIBDIR}/cmake/ar0330)
    run(${configure} -B ${build})
    run(${CMAKE_COMMAND} --build ${build})
    run_consumer(${build}/consumer)
    # The same major version only: a 1.x package does not serve a request for 0.9.
    execute_process(COMMAND ${configure} -B ${build}-0.9 -DAR0330_REQUEST=0.9
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(rc EQUAL 0 OR NOT out MATCHES "requested version \"0.9\"")
        message(FATAL_ERROR "a request for version 0.9 was not refused:\n${out}")
    endif()

elseif(STEP STREQUAL "pkg_config")
    set(build ${WORK_DIR}/pkg_config)
    file(REMOVE_RECURSE ${build})
    file(MAKE_DIRECTORY ${build})
    # Only the staged tree; a cross build's pkg-config also names the sysroot.
    set(env --unset=PKG_CONFIG_PATH PKG_CONFIG_LIBDIR=${root}/${LIBDIR}/pkgconfig)
    if(TOOLCHAIN_FILE)
        list(APPEND env PKG_CONFIG_SYSROOT_DIR=${stage})
    endif()
    set(pkg_config ${CMAKE_COMMAND} -E env ${env} ${PKG_CONFIG})
    run(${pkg_config} --modversion ar0330)
    string(STRIP "${output}" version)
    if(NOT version STREQUAL VERSION)
        message(FATAL_ERROR "pkg-config reports version ${version}, expected ${VERSION}")
    endif()
    run(${pkg_config} --cflags --libs ar0330)
    string(STRIP "${output}" flags)
    message(STATUS "pkg-config --cflags --libs ar0330: ${flags}")
    string(FIND "${flags}" "-I${stage}/" at)
    if(NOT at EQUAL 0)
        message(FATAL_ERROR "pkg-config does not point into the staged tree")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    run(${pkg_config} --variable=libdir ar0330)
    string(STRIP "${output}" libdir)
    run(${C_COMPILER} ${C_FLAGS} ${CONSUMER_DIR}/consumer.c ${flags} -Wl,-rpath,${libdir}
        -o ${build}/consumer)
    run_consumer(${build}/consumer)

else()
    message(FATAL_ERROR "unknown STEP ${STEP}")
endif()
