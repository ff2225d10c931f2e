# The tools installed from the source folder; one dependency in the tools
# branch, the other outside it; an option the project does not have.
AR0330_CONF_OPTS = -DBUILD_TESTING=OFF -DAR0330_NO_SUCH_OPTION=ON

ifeq ($(BR2_PACKAGE_AR0330_TOOLS),y)
AR0330_DEPENDENCIES += cli11
AR0330_CONF_OPTS += -DAR0330_BUILD_SIM=ON
define AR0330_INSTALL_TOOLS
	DESTDIR=$(TARGET_DIR) $(BR2_CMAKE) --install $(@D) --component tools
endef
AR0330_POST_INSTALL_TARGET_HOOKS += AR0330_INSTALL_TOOLS
else
AR0330_DEPENDENCIES += json-for-modern-cpp
AR0330_CONF_OPTS += -DAR0330_BUILD_SIM=OFF
endif

$(eval $(cmake-package))
