################################################################################
#
# ar0330
#
################################################################################

AR0330_VERSION = 1.0.0
AR0330_SITE = https://example.org/ar0330/releases
AR0330_SOURCE = ar0330-$(AR0330_VERSION).tar.gz
AR0330_LICENSE = MIT
AR0330_LICENSE_FILES = LICENSE
AR0330_INSTALL_STAGING = YES

# Buildroot's toolchain file gives the compilers, the sysroot and the flags;
# warnings stay warnings with a compiler newer than the project's.
AR0330_CONF_OPTS = \
	-DBUILD_TESTING=OFF \
	-DAR0330_WERROR=OFF

ifeq ($(BR2_PACKAGE_AR0330_TOOLS),y)
# The desk kit runs on the target: its header-only libraries are the
# target's, found in the staging tree.
AR0330_DEPENDENCIES += cli11 json-for-modern-cpp
AR0330_CONF_OPTS += -DAR0330_BUILD_SIM=ON
# The desk kit is CMake's tools component, which a plain install leaves out;
# the build folder is not the source folder $(@D).
define AR0330_INSTALL_TOOLS
	DESTDIR=$(TARGET_DIR) $(BR2_CMAKE) --install $(AR0330_BUILDDIR) --component tools
endef
AR0330_POST_INSTALL_TARGET_HOOKS += AR0330_INSTALL_TOOLS
else
AR0330_CONF_OPTS += -DAR0330_BUILD_SIM=OFF
endif

$(eval $(cmake-package))
