# What a system install adds beyond the program, the widget libraries and the data folder (their
# own folders install those): the desktop entry, its icon and the manual page. `cpack -G DEB`
# then makes zelkora_<version>_amd64.deb from the same install rules.

install(FILES ${PROJECT_SOURCE_DIR}/packaging/zelkora.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The icon is the artwork the build generates for the program's own windows.
install(FILES ${ZELKORA_BUILD_DATA_DIR}/artwork/AppIcon.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps
        RENAME zelkora.png)

find_program(GZIP_PROGRAM gzip REQUIRED)
set(zelkora_manpage ${PROJECT_BINARY_DIR}/packaging/zelkora.1.gz)
add_custom_command(
    OUTPUT ${zelkora_manpage}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${PROJECT_SOURCE_DIR}/packaging/zelkora.1 > ${zelkora_manpage}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/zelkora.1
    COMMENT "Compressing the manual page"
    VERBATIM)
add_custom_target(zelkora_manpage ALL DEPENDS ${zelkora_manpage})
install(FILES ${zelkora_manpage} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelkora)
set(CPACK_PACKAGE_VENDOR "Zelkora")
set(CPACK_PACKAGE_CONTACT "Zelkora maintainers <maintainers@zelkora.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Visitor check-in and check-out station for a reception desk\n\
A full-screen station for a company reception desk: visitors check in under one of\n\
seven label types and get a badge printed on a label printer; they leave through\n\
the check-out window, an RFID card swipe or an automatic logout rule. Administrators\n\
configure it, run reports and export the visits. Includes the three widget\n\
libraries the station uses and their Qt Designer plugins.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
# Dependencies come from what the program and libraries link (dpkg-shlibdeps). Only what Qt
# loads as plugins at run time cannot be seen there: the SQLite driver, the platform plugins,
# the fonts that stand in for the badge's typefaces, and the GStreamer elements of the camera
# pipeline (videoconvert and videorate in -base, v4l2src and jpegdec in -good). Hosts' notices
# go out through libcurl, which checks mail servers' certificates against ca-certificates.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, qt6-qpa-plugins, fonts-liberation2, fonts-lato, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, libsodium23, libcurl4, ca-certificates")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups, printer-driver-dymo, sane-utils")
include(CPack)
