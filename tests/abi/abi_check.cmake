# SPDX-License-Identifier: MIT
# The dynamic interface of the shipped library, read from the built file with
# the target's own readelf, so the same check holds on the desk and for the
# camera.
#
#   cmake -DREADELF=<readelf> -DLIBRARY=<libar0330.so|libar0330.a> -DCHECK=<check>
#         [-DINSTRUMENTED=ON] [-DLIBC=uclibc-ng] -P abi_check.cmake
#
# CHECK is one of:
#   exports  the library defines exactly the exported functions and data
#   imports  it leaves undefined only the host's six functions, the C
#            library functions listed below (by any of the names hardening,
#            large-file and 64-bit time flags give them) and the stack
#            protector's symbols
#   needed   it names only the C library as a load dependency, and the
#            dynamic loader when it takes the stack protector's canary from it
#   textrel  it carries no text relocations
#   soname   its SONAME is libar0330.so.1
#   target   a 32-bit ARM hard-float EABI5 object (run for ARM builds)
#   versions it requires no symbol version (run for uClibc-ng builds: a
#            library carrying glibc's versions does not load there)
# With LIBC=uclibc-ng, "needed" asks for exactly uClibc-ng's libc.so.0.
# For the static archive (a LIBRARY ending in .a) "exports" and "imports"
# read its symbol table instead; there "imports" also allows the compiler's
# helpers (the ARM EABI routines), which the program links from libgcc.
# An instrumented build (sanitizers, coverage) calls its runtime from
# everywhere and pads every object, so there "imports" checks only the host's
# six functions, "needed" is skipped and "exports" takes an exported object's
# size as a lower bound.

cmake_minimum_required(VERSION 3.25)

set(kSoname "libar0330.so.1")

# Exported functions, by family.
set(kExportedFunctions
    # registration
    sensor_register_callback
    sensor_unregister_callback
    cmos_init_sensor_exp_function
    cmos_init_ae_exp_function
    cmos_init_awb_exp_function
    # state and modes
    sensor_global_init
    cmos_set_wdr_mode
    sensor_set_inifile_path
    # bus
    sensor_i2c_init
    sensor_i2c_exit
    sensor_write_register
    sensor_read_register
    sensor_prog
    sensor_exit
    # start-up
    sensor_init
    sensor_init_2M_1080p
    sensor_init_3M_1536p_mipi
    sensor_init_3M_1296p_mipi
    sensor_init_3M_1296p
    sensor_init_3M_1536p
    cmos_set_pixel_detect
    # sync table
    cmos_get_sns_regs_info
    # defaults
    cmos_get_isp_default
    cmos_get_isp_black_level)

# Exported data: name, size in bytes, and whether it is read-only.
set(kExportedData
    "g_stSnsRegsInfo 524 rw"
    "g_stPreSnsRegsInfo 524 rw"
    "gu8SensorImageMode 1 rw"
    "genSensorMode 4 rw"
    "bSensorInit 4 rw"
    "sensor_i2c_addr 1 ro"
    "sensor_addr_byte 4 ro"
    "sensor_data_byte 4 ro")

# The ISP host's six functions, resolved by the loader from the host.
set(kHostFunctions
    NOLU_MPI_ISP_SensorRegCallBack
    NOLU_MPI_AE_SensorRegCallBack
    NOLU_MPI_AWB_SensorRegCallBack
    NOLU_MPI_ISP_SensorUnRegCallBack
    NOLU_MPI_AE_SensorUnRegCallBack
    NOLU_MPI_AWB_SensorUnRegCallBack)

# Everything the driver may take from the C library; a uClibc build offers
# all of them.
set(kLibcFunctions
    # memory and strings
    memcpy
    memset
    strnlen
    # status messages
    puts
    printf
    # the bus device and the pauses
    open
    ioctl
    write
    close
    nanosleep
    # ARM: libgcc's division helpers raise SIGFPE on a division by zero
    raise)
# Weak references of the compiler's start files; the library runs without them.
set(kStartFileWeakRefs
    __cxa_finalize
    __gmon_start__
    _ITM_registerTMCloneTable
    _ITM_deregisterTMCloneTable)

foreach(var READELF LIBRARY CHECK)
    if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
        message(FATAL_ERROR "abi_check: ${var} is not set")
    endif()
endforeach()
if(NOT EXISTS "${LIBRARY}")
    message(FATAL_ERROR "abi_check: ${LIBRARY} does not exist")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/Ar0330Readelf.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/Ar0330LibcNames.cmake)
ar0330_libc_names(kLibcImports ${kLibcFunctions})

set(failures "")
macro(fail text)
    list(APPEND failures "${text}")
endmacro()

set(archive OFF)
set(symbol_table --dyn-syms)
if(LIBRARY MATCHES "\\.a$")
    set(archive ON)
    set(symbol_table --syms)
endif()

# Dynamic symbols (of the archive: its symbol table): defined ones by name
# with type, size and section index; undefined ones by name and binding.
# Local symbols (ARM's section symbols, the archive's hidden names) are no
# exports.
macro(read_dynamic_symbols)
    ar0330_readelf(lines "${LIBRARY}" ${symbol_table})
    set(defined "")
    set(undefined "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^ *[0-9]+: +[0-9a-fA-F]+ +(0x[0-9a-fA-F]+|[0-9]+) +([A-Z_]+) +([A-Z_]+) +[A-Z_]+ +([A-Z]+|[0-9]+) +([^ @]+)")
            set(size "${CMAKE_MATCH_1}")
            set(type "${CMAKE_MATCH_2}")
            set(bind "${CMAKE_MATCH_3}")
            set(ndx "${CMAKE_MATCH_4}")
            set(name "${CMAKE_MATCH_5}")
            if(bind STREQUAL "LOCAL")
                continue()
            endif()
            if(size MATCHES "^0x")
                math(EXPR size "${size}")
            endif()
            if(ndx STREQUAL "UND")
                list(APPEND undefined "${name}")
                set(bind_${name} "${bind}")
            else()
                list(APPEND defined "${name}")
                set(type_${name} "${type}")
                set(size_${name} "${size}")
                set(ndx_${name} "${ndx}")
            endif()
        endif()
    endforeach()
endmacro()

# Section flags by section index.
macro(read_sections)
    ar0330_readelf(lines "${LIBRARY}" --section-headers)
    foreach(line IN LISTS lines)
        if(line MATCHES "^ *\\[ *([0-9]+)\\] +([^ ]+) +[A-Z_0-9]+ +[0-9a-f]+ +[0-9a-f]+ +[0-9a-f]+ +[0-9a-f]+ +([A-Za-z]*) ")
            set(secname_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
            set(secflags_${CMAKE_MATCH_1} "${CMAKE_MATCH_3}")
        endif()
    endforeach()
endmacro()

# Entries of the dynamic section: tag names in `tags`, NEEDED names and the
# SONAME.
macro(read_dynamic_section)
    ar0330_readelf(lines "${LIBRARY}" --dynamic)
    set(tags "")
    set(needed "")
    set(soname "")
    set(flags "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^ *0x[0-9a-fA-F]+ +\\(([A-Z_0-9]+)\\) +(.*)$")
            set(tag "${CMAKE_MATCH_1}")
            set(value "${CMAKE_MATCH_2}")
            list(APPEND tags "${tag}")
            if(tag STREQUAL "NEEDED" AND value MATCHES "\\[(.*)\\]")
                list(APPEND needed "${CMAKE_MATCH_1}")
            elseif(tag STREQUAL "SONAME" AND value MATCHES "\\[(.*)\\]")
                set(soname "${CMAKE_MATCH_1}")
            elseif(tag MATCHES "^FLAGS")
                string(APPEND flags " ${value}")
            endif()
        endif()
    endforeach()
endmacro()

if(CHECK STREQUAL "exports")
    read_dynamic_symbols()
    read_sections()
    set(expected ${kExportedFunctions})
    foreach(name IN LISTS kExportedFunctions)
        if(NOT name IN_LIST defined)
            fail("function ${name} is not exported")
        elseif(NOT type_${name} STREQUAL "FUNC")
            fail("${name} is exported as ${type_${name}}, not as a function")
        endif()
    endforeach()
    foreach(entry IN LISTS kExportedData)
        separate_arguments(entry)
        list(GET entry 0 name)
        list(GET entry 1 size)
        list(GET entry 2 access)
        list(APPEND expected "${name}")
        if(NOT name IN_LIST defined)
            fail("data ${name} is not exported")
            continue()
        endif()
        if(NOT type_${name} STREQUAL "OBJECT")
            fail("${name} is exported as ${type_${name}}, not as data")
        endif()
        if(INSTRUMENTED AND size_${name} LESS size)
            fail("${name} is ${size_${name}} bytes, expected ${size} and the instrumentation's padding")
        elseif(NOT INSTRUMENTED AND NOT size_${name} EQUAL size)
            fail("${name} is ${size_${name}} bytes, expected ${size}")
        endif()
        set(section_flags "${secflags_${ndx_${name}}}")
        if(access STREQUAL "ro" AND section_flags MATCHES "W")
            fail("${name} lies in writable ${secname_${ndx_${name}}}, expected read-only data")
        elseif(access STREQUAL "rw" AND NOT section_flags MATCHES "W")
            fail("${name} lies in read-only ${secname_${ndx_${name}}}, expected writable data")
        endif()
    endforeach()
    foreach(name IN LISTS defined)
        # GCC's AddressSanitizer adds an ODR indicator beside each exported object.
        if(INSTRUMENTED AND name MATCHES "^__odr_asan\\.(.+)$" AND CMAKE_MATCH_1 IN_LIST expected)
            continue()
        endif()
        # The coverage runtime linked into the library exports its own state.
        if(INSTRUMENTED AND name MATCHES "^(__gcov_.*|mangle_path)$")
            continue()
        endif()
        if(NOT name IN_LIST expected)
            fail("${name} is exported (${type_${name}}) but is not part of the interface")
        endif()
    endforeach()
    list(LENGTH kExportedFunctions function_count)
    list(LENGTH kExportedData data_count)
    set(summary "${function_count} functions and ${data_count} objects, nothing else")

elseif(CHECK STREQUAL "imports")
    read_dynamic_symbols()
    foreach(name IN LISTS kHostFunctions)
        if(NOT name IN_LIST undefined)
            fail("host function ${name} is not an undefined reference")
        elseif(NOT bind_${name} STREQUAL "GLOBAL")
            fail("host function ${name} is referenced ${bind_${name}}, expected GLOBAL")
        endif()
    endforeach()
    set(others "")
    foreach(name IN LISTS undefined)
        if(name IN_LIST kHostFunctions)
            continue()
        elseif(name IN_LIST kStartFileWeakRefs AND bind_${name} STREQUAL "WEAK")
            continue()
        elseif(name IN_LIST kLibcImports OR name IN_LIST AR0330_STACK_PROTECTOR_SYMBOLS)
            list(APPEND others "${name}")
        elseif(archive AND name MATCHES "^(__aeabi_|_GLOBAL_OFFSET_TABLE_$)")
            continue()
        elseif(INSTRUMENTED)
            continue()
        else()
            fail("${name} is undefined (${bind_${name}}) but is not an allowed import")
        endif()
    endforeach()
    list(JOIN others " " others)
    set(summary "host functions and C library only: ${others}")
    if(INSTRUMENTED)
        set(summary "instrumented build: host functions checked, other imports not")
    endif()

elseif(CHECK STREQUAL "needed")
    if(INSTRUMENTED)
        message(STATUS "abi needed: skipped in an instrumented build")
        return()
    endif()
    read_dynamic_section()
    read_dynamic_symbols()
    # The loader defines the stack protector's canary where it is no thread
    # variable: glibc's ld-linux*.so, uClibc's ld-uClibc.so.
    set(loader "")
    if("__stack_chk_guard" IN_LIST undefined)
        foreach(name IN LISTS needed)
            if(name MATCHES "^ld-(linux|uClibc)[-a-z0-9_]*\\.so(\\.[0-9]+)*$")
                set(loader "${name}")
            endif()
        endforeach()
    endif()
    list(JOIN needed ", " needed_text)
    list(REMOVE_ITEM needed "${loader}")
    list(LENGTH needed count)
    if(NOT count EQUAL 1)
        fail("NEEDED holds ${needed_text}, expected only the C library")
    endif()
    foreach(name IN LISTS needed)
        # glibc's libc.so.6, uClibc's libc.so.0 or libc.so.1
        if(NOT name MATCHES "^libc\\.so(\\.[0-9]+)*$")
            fail("NEEDED names ${name}, expected only the C library")
        elseif(LIBC STREQUAL "uclibc-ng" AND NOT name STREQUAL "libc.so.0")
            fail("NEEDED names ${name}, expected uClibc-ng's libc.so.0")
        endif()
    endforeach()
    set(summary "NEEDED: ${needed_text}")

elseif(CHECK STREQUAL "textrel")
    read_dynamic_section()
    if("TEXTREL" IN_LIST tags)
        fail("the dynamic section has a TEXTREL entry")
    endif()
    if(flags MATCHES "TEXTREL")
        fail("the dynamic flags include TEXTREL:${flags}")
    endif()
    set(summary "no text relocations")

elseif(CHECK STREQUAL "soname")
    read_dynamic_section()
    if(NOT soname STREQUAL kSoname)
        fail("SONAME is '${soname}', expected ${kSoname}")
    endif()
    set(summary "SONAME ${soname}")

elseif(CHECK STREQUAL "target")
    ar0330_readelf(lines "${LIBRARY}" --file-header)
    set(class "")
    set(machine "")
    set(elf_flags "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^ *Class: +(.*)$")
            set(class "${CMAKE_MATCH_1}")
        elseif(line MATCHES "^ *Machine: +(.*)$")
            set(machine "${CMAKE_MATCH_1}")
        elseif(line MATCHES "^ *Flags: +(.*)$")
            set(elf_flags "${CMAKE_MATCH_1}")
        endif()
    endforeach()
    if(NOT class STREQUAL "ELF32")
        fail("class ${class}, expected ELF32")
    endif()
    if(NOT machine STREQUAL "ARM")
        fail("machine ${machine}, expected ARM")
    endif()
    # The linker marks the float ABI in a linked file's flags; an object
    # only carries it in its build attributes.
    set(float_abi "${elf_flags}")
    if(archive)
        ar0330_readelf(attributes "${LIBRARY}" --arch-specific)
        set(float_abi "")
        if(attributes MATCHES "Tag_ABI_VFP_args: VFP registers")
            set(float_abi "hard-float ABI")
        endif()
    endif()
    if(NOT elf_flags MATCHES "Version5 EABI" OR NOT float_abi MATCHES "hard-float ABI")
        fail("flags '${elf_flags}', expected Version5 EABI and the hard-float ABI")
    endif()
    set(summary "${class} ${machine}, ${elf_flags}")

elseif(CHECK STREQUAL "versions")
    # Needed versions are listed as "Name: GLIBC_2.4  Flags: ..." under
    # .gnu.version_r; uClibc-ng versions no symbol.
    ar0330_readelf(lines "${LIBRARY}" --version-info)
    set(required "")
    set(in_needs OFF)
    foreach(line IN LISTS lines)
        if(line MATCHES "^Version needs section")
            set(in_needs ON)
        elseif(line MATCHES "^Version (symbols|definition) section")
            set(in_needs OFF)
        elseif(in_needs AND line MATCHES "Name: ([^ ]+)")
            list(APPEND required "${CMAKE_MATCH_1}")
        endif()
    endforeach()
    foreach(version IN LISTS required)
        if(version MATCHES "^GLIBC")
            fail("requires glibc's symbol version ${version}")
        else()
            fail("requires symbol version ${version}")
        endif()
    endforeach()
    set(summary "no symbol version required")

else()
    message(FATAL_ERROR "abi_check: unknown CHECK '${CHECK}'")
endif()

if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "abi ${CHECK} of ${LIBRARY}:\n  ${text}")
endif()
message(STATUS "abi ${CHECK}: ${summary}")
