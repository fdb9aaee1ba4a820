# The Linux desktop installation (desktop entry, AppStream metainfo, hicolor icons, man
# page, Debian documentation) and the Debian package built from it with CPack:
#   cmake --build build && (cd build && cpack -G DEB)
set(QUENLARK_APP_ID org.quenlark.InformationManager)
set(pkg ${PROJECT_SOURCE_DIR}/packaging)

install(FILES ${pkg}/${QUENLARK_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${pkg}/${QUENLARK_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/quenlark-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${QUENLARK_APP_ID}.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/quenlark.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${QUENLARK_APP_ID}.svg)

# Compressed as Debian wants them (gzip -9n: no name or time stamp inside).
find_program(QUENLARK_GZIP gzip)
if(QUENLARK_GZIP)
  set(gz ${PROJECT_BINARY_DIR}/packaging)
  file(MAKE_DIRECTORY ${gz})
  add_custom_command(OUTPUT ${gz}/quenlark.1.gz ${gz}/changelog.Debian.gz
    COMMAND ${QUENLARK_GZIP} -9nc ${pkg}/quenlark.1 > ${gz}/quenlark.1.gz
    COMMAND ${QUENLARK_GZIP} -9nc ${pkg}/changelog > ${gz}/changelog.Debian.gz
    DEPENDS ${pkg}/quenlark.1 ${pkg}/changelog VERBATIM)
  add_custom_target(quenlark_docs ALL DEPENDS ${gz}/quenlark.1.gz ${gz}/changelog.Debian.gz)
  install(FILES ${gz}/quenlark.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${gz}/quenlark.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 RENAME quenlark-launch.1.gz)
  install(FILES ${gz}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
install(FILES ${pkg}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME quenlark)
set(CPACK_PACKAGE_VENDOR "The Quenlark developers")
set(CPACK_PACKAGE_CONTACT "Quenlark developers <quenlark@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keep short records and find them again")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION}.0)
set(CPACK_PACKAGE_INSTALL_DIRECTORY quenlark)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quenlark.example.org/")
# The shared libraries the program links, with their versions, from dpkg-shlibdeps; the
# fonts the windows are designed around.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-comic-neue, fonts-liberation")
# The synopsis comes from CPACK_PACKAGE_DESCRIPTION_SUMMARY; this is the long text.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A single-user desktop program for short records: a subject, a body and a
 private flag, each kept as one small text file in a folder of your choosing.
 Records are found again by their topic or by a two-term AND/OR search; the
 shown record can be printed, record files copied between folders, and every
 record locked under a password on leaving.")
set(CPACK_GENERATOR DEB)
include(CPack)
