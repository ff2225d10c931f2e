# SPDX-License-Identifier: MIT
# The steps of the package tests (STEP): install, relocatable, tools,
# find_package, pkg_config, pkg_config_relocated, make_parallel,
# reproducible. SETTINGS
# names the file with the build's paths, compiler and emulator.
cmake_minimum_required(VERSION 3.25)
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

# Runs the consumer as the target runs it and checks what it reports, and
# that it loads the shared library or holds the static one, as installed.
# A cross build without an emulator only inspects it.
function(run_consumer program)
    if(CROSSCOMPILING AND NOT EMULATOR)
        message(STATUS "${program} not run: cross build without an emulator")
    else()
        run(${EMULATOR} ${program})
        if(NOT output MATCHES "consumer: registered, black level [0-9]+, unregistered")
            message(FATAL_ERROR "unexpected output of ${program}:\n${output}")
        endif()
        message(STATUS "${output}")
    endif()
    run(${READELF} --dynamic ${program})
    string(FIND "${output}" "[libar0330.so.1]" at)
    if(LIBRARY_KIND STREQUAL "SHARED_LIBRARY" AND at EQUAL -1)
        message(FATAL_ERROR "${program} does not load libar0330.so.1")
    elseif(NOT LIBRARY_KIND STREQUAL "SHARED_LIBRARY" AND NOT at EQUAL -1)
        message(FATAL_ERROR "${program} loads libar0330.so.1, expected the static library")
    endif()
endfunction()

# Relocatable: the package files name no folder of this machine, not even
# the prefix they were installed for. CMake's own guard for a package reached
# through a /lib -> /usr/lib link is the exception: for a prefix in /usr it
# compares the package's real folder with the one it was configured for and
# keeps that prefix only when they are the same. Its lines are taken out
# when they name exactly the configured prefix. The other is the .pc file of
# an install under /usr, which names its prefix so that pkg-config knows its
# folders for system ones.
set(configured_dir "${CONFIGURED_PREFIX}/${LIBDIR}/cmake/ar0330")
set(usr_move_lines
    "# Use original install prefix when loaded through a \"/usr move\""
    "# Use original install prefix when loaded through a"
    "# cross-prefix symbolic link such as /lib -> /usr/lib."
    "get_filename_component(_realOrig \"${configured_dir}\" REALPATH)"
    "  set(PACKAGE_PREFIX_DIR \"${CONFIGURED_PREFIX}\")"
    "  set(_IMPORT_PREFIX \"${configured_dir}\")")

# folder_named(<var> <file>): the first folder of this machine the file
# names, or nothing.
function(folder_named out file)
    file(STRINGS ${file} lines)
    list(REMOVE_ITEM lines ${usr_move_lines} "prefix=${prefix}")
    list(JOIN lines "\n" text)
    foreach(path ${BUILD_DIR} ${SOURCE_DIR} ${CONFIGURED_PREFIX} ${stage} "${prefix}/")
        string(FIND "${text}" "${path}" at)
        if(NOT at EQUAL -1)
            set(${out} "${path}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    set(${out} "" PARENT_SCOPE)
endfunction()

# nested_where(<var>): the settings a nested configure needs to build for
# this build's target: its toolchain file and the cache variables that file
# reads, or its compilers (and target system when cross compiling).
function(nested_where out)
    if(TOOLCHAIN_FILE)
        set(where -DCMAKE_TOOLCHAIN_FILE=${ARGV1})
        if(UCLIBC_SYSROOT)
            list(APPEND where -DAR0330_UCLIBC_SYSROOT=${UCLIBC_SYSROOT})
        endif()
    else()
        set(where -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
        if(CROSSCOMPILING)
            list(APPEND where -DCMAKE_SYSTEM_NAME=${SYSTEM_NAME}
                              -DCMAKE_SYSTEM_PROCESSOR=${SYSTEM_PROCESSOR})
        endif()
    endif()
    set(${out} ${where} PARENT_SCOPE)
endfunction()

# build_by_hand(<pkg-config command> <program>): the consumer built with the
# compiler and the flags pkg-config gives, then run.
function(build_by_hand pkg_config program)
    run(${pkg_config} --modversion ar0330)
    string(STRIP "${output}" version)
    if(NOT version STREQUAL VERSION)
        message(FATAL_ERROR "pkg-config reports version ${version}, expected ${VERSION}")
    endif()
    run(${pkg_config} --cflags --libs ar0330)
    string(STRIP "${output}" flags)
    message(STATUS "pkg-config --cflags --libs ar0330: ${flags}")
    separate_arguments(flags UNIX_COMMAND "${flags}")
    set(libdir "")
    foreach(flag IN LISTS flags)
        if(flag MATCHES "^-L(.+)$")
            set(libdir ${CMAKE_MATCH_1})
        endif()
    endforeach()
    set(sysroot "")
    if(SYSROOT)
        set(sysroot --sysroot=${SYSROOT})
    endif()
    get_filename_component(dir ${program} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    run(${C_COMPILER} ${sysroot} ${C_FLAGS} ${CONSUMER_DIR}/consumer.c ${flags}
        -Wl,-rpath,${libdir} -o ${program})
    run_consumer(${program})
    set(flags "${flags}" PARENT_SCOPE)
endfunction()

if(STEP STREQUAL "install")
    file(REMOVE_RECURSE ${stage})
    run(${CMAKE_COMMAND} -E env DESTDIR=${stage} ${CMAKE_COMMAND} --install ${BUILD_DIR}
        --prefix ${prefix})
    set(cmake_dir ${LIBDIR}/cmake/ar0330)
    set(pc_file ${LIBDIR}/pkgconfig/ar0330.pc)
    if(LIBRARY_KIND STREQUAL "SHARED_LIBRARY")
        set(libraries libar0330.so.${VERSION} libar0330.so.1 libar0330.so)
        set(other libar0330.a)
    else()
        set(libraries libar0330.a)
        set(other libar0330.so)
    endif()
    if(EXISTS ${root}/${LIBDIR}/${other})
        message(FATAL_ERROR "the install holds ${prefix}/${LIBDIR}/${other} as well")
    endif()
    list(TRANSFORM libraries PREPEND ${LIBDIR}/)
    foreach(file ${libraries} ${INCLUDEDIR}/ar0330/ar0330.h ${INCLUDEDIR}/ar0330/types.h
                 ${INCLUDEDIR}/ar0330/host.h ${cmake_dir}/ar0330Config.cmake
                 ${cmake_dir}/ar0330ConfigVersion.cmake ${cmake_dir}/ar0330Targets.cmake
                 ${pc_file} ${DOCDIR}/LICENSE)
        if(NOT EXISTS ${root}/${file})
            message(FATAL_ERROR "the install lacks ${prefix}/${file}")
        endif()
    endforeach()
    if(EXISTS ${root}/bin/ar0330-sim)
        message(FATAL_ERROR "a plain install holds the desk kit (${prefix}/bin/ar0330-sim)")
    endif()
    file(GLOB package_files ${root}/${cmake_dir}/*.cmake)
    foreach(file IN LISTS package_files ITEMS ${root}/${pc_file})
        folder_named(path ${file})
        if(path)
            message(FATAL_ERROR "${file} names ${path}")
        endif()
    endforeach()

elseif(STEP STREQUAL "relocatable")
    # The check above on small package files: CMake's guard is accepted for
    # the configured prefix only, and no other line may name a folder.
    set(dir ${WORK_DIR}/relocatable)
    file(REMOVE_RECURSE ${dir})
    set(guard_text "")
    foreach(line IN LISTS usr_move_lines)
        string(APPEND guard_text "${line}\n")
    endforeach()
    string(REPLACE "${CONFIGURED_PREFIX}/" "${BUILD_DIR}/" guard_elsewhere "${guard_text}")
    set(cases
        "accepted|${guard_text}"
        "refused|${guard_elsewhere}"
        "refused|set(_IMPORT_PREFIX \"${BUILD_DIR}\")\n"
        "refused|${guard_text}set(include \"${CONFIGURED_PREFIX}/${INCLUDEDIR}\")\n"
        "refused|Cflags: -I${SOURCE_DIR}/include\n")
    set(index 0)
    foreach(entry IN LISTS cases)
        string(REGEX MATCH "^([a-z]+)\\|(.*)$" _ "${entry}")
        set(expected ${CMAKE_MATCH_1})
        math(EXPR index "${index} + 1")
        file(WRITE ${dir}/case${index}.cmake "${CMAKE_MATCH_2}")
        folder_named(path ${dir}/case${index}.cmake)
        if(expected STREQUAL "accepted" AND path)
            message(FATAL_ERROR "case ${index} was refused for ${path}:\n${CMAKE_MATCH_2}")
        elseif(expected STREQUAL "refused" AND NOT path)
            message(FATAL_ERROR "case ${index} was accepted:\n${CMAKE_MATCH_2}")
        endif()
    endforeach()
    message(STATUS "${index} package files checked")

elseif(STEP STREQUAL "tools")
    # The driver and the desk kit, as a packager installs the two.
    set(tools_stage ${WORK_DIR}/tools-stage)
    set(tools_root ${tools_stage}${prefix})
    file(REMOVE_RECURSE ${tools_stage})
    foreach(component IN ITEMS "" "--component;tools")
        run(${CMAKE_COMMAND} -E env DESTDIR=${tools_stage} ${CMAKE_COMMAND} --install ${BUILD_DIR}
            --prefix ${prefix} ${component})
    endforeach()
    set(tools_libdir ${tools_root}/${LIBDIR}/ar0330)
    set(platform libar0330_simbus libar0330_simhost libar0330_simhost_cycle)
    if(NOT EXISTS ${tools_root}/bin/ar0330-sim)
        message(FATAL_ERROR "the tools component lacks ${tools_root}/bin/ar0330-sim")
    endif()
    # Each library under the name its SONAME gives, and the plain name a link
    # to it.
    foreach(library IN LISTS platform)
        set(file ${tools_libdir}/${library}.so.1)
        if(NOT EXISTS ${file} OR IS_SYMLINK ${file})
            message(FATAL_ERROR "the tools component lacks the file ${file}")
        endif()
        run(${READELF} --dynamic ${file})
        if(NOT output MATCHES "Library soname: \\[${library}\\.so\\.1\\]")
            message(FATAL_ERROR "${file} has not the SONAME ${library}.so.1:\n${output}")
        endif()
        set(link ${tools_libdir}/${library}.so)
        if(IS_SYMLINK ${link})
            file(READ_SYMLINK ${link} target)
        endif()
        if(NOT IS_SYMLINK ${link} OR NOT target STREQUAL "${library}.so.1")
            message(FATAL_ERROR "the tools component's ${link} is no link to ${library}.so.1")
        endif()
    endforeach()
    # The installed program loads the installed driver and platform, found
    # from its own place, not the build's.
    run(${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH LD_TRACE_LOADED_OBJECTS=1
        ${tools_root}/bin/ar0330-sim)
    foreach(library libar0330.so.1 libar0330_simbus.so.1 libar0330_simhost_cycle.so.1
                    libar0330_simhost.so.1)
        string(REGEX MATCH "${library} => ([^ ]+)" _ "${output}")
        string(FIND "${CMAKE_MATCH_1}" "${tools_root}/" at)
        if(NOT at EQUAL 0)
            message(FATAL_ERROR "the installed ar0330-sim loads ${library} from "
                                "'${CMAKE_MATCH_1}', not from the install:\n${output}")
        endif()
    endforeach()
    run(${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${tools_root}/bin/ar0330-sim
        script --size 2048x1536 --fps 25)
    if(NOT output MATCHES "\ni2ctransfer -y 0 w4@0x10 ")
        message(FATAL_ERROR "the installed ar0330-sim printed no start-up script:\n${output}")
    endif()
    message(STATUS "tools installed in ${tools_root} and run from there")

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
        nested_where(where ${toolchain})
    else()
        nested_where(where)
        list(APPEND where -DCMAKE_PREFIX_PATH=${root})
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
    # Installed under /usr, the .pc file names system folders as such:
    # pkg-config prints no -L or -I of its own for them.
    set(env --unset=PKG_CONFIG_PATH PKG_CONFIG_LIBDIR=${root}/${LIBDIR}/pkgconfig)
    if(CROSSCOMPILING)
        # The target's system folders, as its own pkg-config knows them.
        set(system_libs /usr/lib /lib)
        if(LIBRARY_ARCHITECTURE)
            list(PREPEND system_libs /usr/lib/${LIBRARY_ARCHITECTURE} /lib/${LIBRARY_ARCHITECTURE})
        endif()
        list(JOIN system_libs ":" system_libs)
        list(APPEND env PKG_CONFIG_SYSTEM_LIBRARY_PATH=${system_libs}
                        PKG_CONFIG_SYSTEM_INCLUDE_PATH=/usr/include)
    endif()
    run(${CMAKE_COMMAND} -E env ${env} ${PKG_CONFIG} --libs ar0330)
    string(STRIP "${output}" libs)
    if(NOT libs STREQUAL "-lar0330")
        message(FATAL_ERROR "pkg-config --libs ar0330 of an install under /usr prints "
                            "'${libs}', expected -lar0330")
    endif()
    run(${CMAKE_COMMAND} -E env ${env} ${PKG_CONFIG} --cflags ar0330)
    string(STRIP "${output}" cflags)
    if(NOT cflags STREQUAL "")
        message(FATAL_ERROR "pkg-config --cflags ar0330 of an install under /usr prints "
                            "'${cflags}', expected nothing")
    endif()
    # The staged tree as the sysroot, its system folders spelt out, as a
    # cross build system reads it.
    list(APPEND env PKG_CONFIG_SYSROOT_DIR=${stage} PKG_CONFIG_ALLOW_SYSTEM_CFLAGS=1
                    PKG_CONFIG_ALLOW_SYSTEM_LIBS=1)
    build_by_hand("${CMAKE_COMMAND};-E;env;${env};${PKG_CONFIG}" ${WORK_DIR}/pkg_config/consumer)
    list(GET flags 0 include)
    if(NOT include STREQUAL "-I${root}/${INCLUDEDIR}")
        message(FATAL_ERROR "pkg-config does not point into the staged tree: ${flags}")
    endif()

elseif(STEP STREQUAL "pkg_config_relocated")
    # Installed under another prefix, then moved: the .pc file finds the
    # tree from its own place.
    set(dir ${WORK_DIR}/pkg_config_relocated)
    set(elsewhere /opt/ar0330)
    file(REMOVE_RECURSE ${dir})
    run(${CMAKE_COMMAND} -E env DESTDIR=${dir}/installed ${CMAKE_COMMAND} --install ${BUILD_DIR}
        --prefix ${elsewhere})
    file(MAKE_DIRECTORY ${dir}/moved)
    file(RENAME ${dir}/installed${elsewhere} ${dir}/moved/ar0330)
    set(moved ${dir}/moved/ar0330)
    set(env --unset=PKG_CONFIG_PATH --unset=PKG_CONFIG_SYSROOT_DIR
            PKG_CONFIG_LIBDIR=${moved}/${LIBDIR}/pkgconfig)
    build_by_hand("${CMAKE_COMMAND};-E;env;${env};${PKG_CONFIG}" ${dir}/consumer)
    foreach(flag IN LISTS flags)
        if(flag MATCHES "^-[IL](.+)$")
            get_filename_component(real ${CMAKE_MATCH_1} REALPATH)
            string(FIND "${real}" "${moved}/" at)
            if(NOT at EQUAL 0)
                message(FATAL_ERROR "${flag} does not point into the moved tree ${moved}")
            endif()
        endif()
    endforeach()

elseif(STEP STREQUAL "make_parallel")
    set(build ${WORK_DIR}/make_parallel)
    file(REMOVE_RECURSE ${build})
    nested_where(where ${TOOLCHAIN_FILE})
    run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} -G "Unix Makefiles"
        -DCMAKE_MAKE_PROGRAM=${MAKE} ${where} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
        -DAR0330_WERROR=${WERROR} "-DCMAKE_C_FLAGS=${BUILD_C_FLAGS}"
        "-DCMAKE_CXX_FLAGS=${BUILD_CXX_FLAGS}" "-DCMAKE_SHARED_LINKER_FLAGS=${BUILD_LINKER_FLAGS}"
        -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF
        -DAR0330_BUILD_SIM=OFF)
    run(${CMAKE_COMMAND} --build ${build} --parallel 8)
    if(NOT EXISTS ${build}/src/libar0330.a)
        message(FATAL_ERROR "make -j8 left no src/libar0330.a:\n${output}")
    endif()
    message(STATUS "make -j8 built the static library afresh")

elseif(STEP STREQUAL "reproducible")
    # The sources built again with this build's settings in a folder of
    # another name and length, then both installed, the driver and the desk
    # kit: the two trees hold the same files, byte for byte.
    set(dir ${WORK_DIR}/reproducible)
    set(other ${dir}/another-build-folder)
    file(REMOVE_RECURSE ${dir})
    nested_where(where ${TOOLCHAIN_FILE})
    if(LIBRARY_KIND STREQUAL "SHARED_LIBRARY")
        set(shared ON)
    else()
        set(shared OFF)
    endif()
    run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${other} -G ${GENERATOR} ${where}
        -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DAR0330_WERROR=${WERROR}
        "-DCMAKE_C_FLAGS=${BUILD_C_FLAGS}" "-DCMAKE_CXX_FLAGS=${BUILD_CXX_FLAGS}"
        "-DCMAKE_SHARED_LINKER_FLAGS=${BUILD_LINKER_FLAGS}"
        "-DCMAKE_EXE_LINKER_FLAGS=${BUILD_EXE_LINKER_FLAGS}"
        -DCMAKE_INSTALL_PREFIX=${CONFIGURED_PREFIX} -DCMAKE_INSTALL_BINDIR=${BINDIR}
        -DCMAKE_INSTALL_LIBDIR=${LIBDIR} -DCMAKE_INSTALL_INCLUDEDIR=${INCLUDEDIR}
        -DCMAKE_INSTALL_DOCDIR=${DOCDIR} -DBUILD_SHARED_LIBS=${shared}
        -DAR0330_BUILD_SIM=${BUILD_SIM} -DBUILD_TESTING=OFF -DAR0330_BUILD_BENCHMARKS=OFF)
    # In parallel with Make too, as Ninja builds, unless the caller says.
    set(jobs "")
    if("$ENV{CMAKE_BUILD_PARALLEL_LEVEL}" STREQUAL "")
        cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
        set(jobs --parallel ${cores})
    endif()
    run(${CMAKE_COMMAND} --build ${other} ${jobs})
    foreach(build IN ITEMS "here|${BUILD_DIR}" "other|${other}")
        string(REGEX MATCH "^([a-z]+)\\|(.*)$" _ "${build}")
        foreach(component IN ITEMS "" "--component;tools")
            run(${CMAKE_COMMAND} -E env DESTDIR=${dir}/${CMAKE_MATCH_1} ${CMAKE_COMMAND}
                --install ${CMAKE_MATCH_2} --prefix ${prefix} ${component})
        endforeach()
    endforeach()
    file(GLOB_RECURSE here LIST_DIRECTORIES false RELATIVE ${dir}/here ${dir}/here/*)
    file(GLOB_RECURSE there LIST_DIRECTORIES false RELATIVE ${dir}/other ${dir}/other/*)
    if(NOT here STREQUAL there)
        message(FATAL_ERROR "the two installs hold other files:\n${here}\n${there}")
    endif()
    set(differ "")
    foreach(file IN LISTS here)
        if(IS_SYMLINK ${dir}/here/${file})
            file(READ_SYMLINK ${dir}/here/${file} a)
            file(READ_SYMLINK ${dir}/other/${file} b)
        else()
            file(SHA256 ${dir}/here/${file} a)
            file(SHA256 ${dir}/other/${file} b)
        endif()
        if(NOT a STREQUAL b)
            string(APPEND differ "\n  ${file}")
            # The usual cause, spelt out.
            file(STRINGS ${dir}/here/${file} strings)
            string(FIND "${strings}" "${BUILD_DIR}" at)
            if(NOT at EQUAL -1)
                string(APPEND differ " (names the build folder ${BUILD_DIR})")
            endif()
        endif()
    endforeach()
    if(differ)
        message(FATAL_ERROR "built in two folders, these installed files differ:${differ}")
    endif()
    list(LENGTH here count)
    message(STATUS "${count} installed files the same from two build folders")

else()
    message(FATAL_ERROR "unknown STEP ${STEP}")
endif()
