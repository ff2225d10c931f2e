SUMMARY = "AR0330 CMOS image sensor driver for an ISP host"
DESCRIPTION = "A shared library with a C interface that drives the AR0330 \
image sensor for an ISP host, and the ar0330-sim desk kit."
HOMEPAGE = "https://example.org/ar0330"
LICENSE = "MIT"
LIC_FILES_CHKSUM = "file://LICENSE;md5=e753abcf9da1d144c224e4bd84fe5c6c"

SRC_URI = "https://example.org/ar0330/releases/ar0330-${PV}.tar.gz"
# The release archive's checksum, from its announcement.
SRC_URI[sha256sum] = ""

inherit cmake

# The cmake class gives the toolchain file, the sysroot and the flags;
# warnings stay warnings with a compiler newer than the project's.
EXTRA_OECMAKE = "-DBUILD_TESTING=OFF -DAR0330_WERROR=OFF"

# The desk kit runs on the target: its header-only libraries (meta-oe) are
# the target's, found in the recipe's sysroot.
PACKAGECONFIG ??= ""
PACKAGECONFIG[tools] = "-DAR0330_BUILD_SIM=ON,-DAR0330_BUILD_SIM=OFF,cli11 nlohmann-json"

# The desk kit is CMake's tools component, which a plain install leaves out.
do_install:append() {
    if ${@bb.utils.contains('PACKAGECONFIG', 'tools', 'true', 'false', d)}; then
        DESTDIR=${D} cmake --install ${B} --component tools
    fi
}

PACKAGES =+ "${PN}-tools"
FILES:${PN}-tools = "${bindir}/ar0330-sim ${libdir}/ar0330"
