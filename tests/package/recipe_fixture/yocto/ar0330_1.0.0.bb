# The tools option without dependencies, installed from the source folder; a
# string option given ON.
inherit cmake

EXTRA_OECMAKE = "-DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=ON"

PACKAGECONFIG ??= ""
PACKAGECONFIG[tools] = "-DAR0330_BUILD_SIM=ON,-DAR0330_BUILD_SIM=OFF"

do_install:append() {
    DESTDIR=${D} cmake --install ${S} --component tools
}
