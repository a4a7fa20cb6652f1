# `cpack -G DEB` in a build folder makes build/<kind>/vesplin_<version>-1_<arch>.deb of what
# `cmake --install` installs, under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vesplin)
set(CPACK_PACKAGE_VENDOR "Vesplin developers")
set(CPACK_PACKAGE_CONTACT "Vesplin developers <vesplin@vesplin.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "picture tool: grey conversion and RGB histogram")
# The extended description (CPack puts the summary above it); its lines stay within 80
# characters. (No quotation marks: CPack
# passes the text on as a list, and they would break it up.)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Vesplin loads a Windows bitmap, icon or metafile, or a JPEG picture.
Its to Gray button turns the picture grey, and its RGB Histogram
button draws the picture's red, green and blue histogram.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# Shared libraries through dpkg-shlibdeps; what the program loads at run time on top: Qt's
# X11 platform plugin and the fonts the window and the metafiles are drawn with; Qt's Wayland
# plugin for a desktop where no X display (XWayland) answers.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, fonts-crosextra-carlito, fonts-crosextra-caladea, fonts-dejavu-core, fonts-urw-base35")

include(CPack)
