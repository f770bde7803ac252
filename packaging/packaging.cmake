# Desktop integration and the Debian package.

install(FILES ${CMAKE_SOURCE_DIR}/packaging/glimmerbox.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/glimmerbox.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/glimmerbox.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/glimmerbox-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME glimmerbox.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/glimmerbox.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The help pages are built into the program; a copy is installed for reading
# outside it.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/help/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/glimmerbox/help)

set(CPACK_PACKAGE_NAME "glimmerbox")
set(CPACK_PACKAGE_VENDOR "The Glimmerbox developers")
set(CPACK_PACKAGE_VERSION "2.01")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Multimedia browser: pictures, MIDI, wave sounds, video, audio CDs, Windows 95 logos")
set(CPACK_PACKAGE_CONTACT "The Glimmerbox developers <glimmerbox@example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://glimmerbox.example.org/")
set(CPACK_GENERATOR "DEB")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "video")
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), libqt6concurrent6 (>= 6.4), qt6-qpa-plugins, qt6-wayland, libgstreamer1.0-0, libgstreamer-plugins-base1.0-0, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, libfluidsynth3, libsndfile1, libcdio19, libmpv2, timgm6mb-soundfont | fluid-soundfont-gm, fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gstreamer1.0-pulseaudio")
include(CPack)
