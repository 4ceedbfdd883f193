# make package: two .deb files from one build.
#   sorvane          the mover without windows, its services, manual and example configuration
#   sorvane-desktop  the mover with its window and tray icon, its menu entry and icon
include(GNUInstallDirs)

install(TARGETS sorvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT sorvane)
# The services run the packaged binary, /usr/bin/sorvane.
install(FILES dist/systemd/system/sorvane@.service DESTINATION lib/systemd/system
        COMPONENT sorvane)
install(FILES dist/systemd/user/sorvane@.service DESTINATION lib/systemd/user COMPONENT sorvane)
# A conffile: an administrator's edits survive an upgrade.
install(FILES dist/etc/example.ini DESTINATION /etc/sorvane COMPONENT sorvane)

install(TARGETS sorvane-desktop RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT desktop)
# The menu entry and its icon, where desktops look for them; the icon is 48 x 48.
install(FILES res/sorvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT desktop)
install(FILES res/icon128.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps
        RENAME sorvane.png COMPONENT desktop)

# sorvane-desktop's page points to the manual, which the main list makes.
configure_file(dist/man/sorvane-desktop.1 ${CMAKE_BINARY_DIR}/man/man1/sorvane-desktop.1 COPYONLY)
# The version of the packages: the program's, a beta or release candidate sorting before the
# release ("1.01~rc1" < "1.01"), and the Debian revision.
string(REGEX REPLACE "^([0-9.]+)([^0-9.].*)$" "\\1~\\2" packageVersion "${SORVANE_VERSION_TEXT}")
set(debianRevision 1)
string(TIMESTAMP changelogDate "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(dist/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)

# Manuals and changelogs compressed as Debian wants them: gzip -9n, no name or time inside.
set(compressed)
foreach(file man/man1/sorvane.1 man/man1/sorvane-desktop.1 debian/changelog)
    set(output ${CMAKE_BINARY_DIR}/${file}.gz)
    add_custom_command(OUTPUT ${output}
        COMMAND gzip -9n -c ${CMAKE_BINARY_DIR}/${file} > ${output}
        DEPENDS ${CMAKE_BINARY_DIR}/${file})
    list(APPEND compressed ${output})
endforeach()
add_custom_target(package_files ALL DEPENDS ${compressed})
install(FILES ${CMAKE_BINARY_DIR}/man/man1/sorvane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT sorvane)
install(FILES ${CMAKE_BINARY_DIR}/man/man1/sorvane-desktop.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT desktop)
foreach(component sorvane desktop)
    set(packageName sorvane)
    if(component STREQUAL desktop)
        set(packageName sorvane-desktop)
    endif()
    install(FILES dist/debian/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${packageName}
            COMPONENT ${component})
    install(FILES ${CMAKE_BINARY_DIR}/debian/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${packageName}
            RENAME changelog.Debian.gz COMPONENT ${component})
    install(FILES dist/debian/${packageName}.lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${packageName}
            COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL sorvane desktop)
set(CPACK_PACKAGE_NAME sorvane)
set(CPACK_PACKAGE_VERSION ${packageVersion})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${debianRevision})
set(CPACK_PACKAGE_CONTACT "Sorvane developers <sorvane@sorvane.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_SORVANE_PACKAGE_NAME sorvane)
set(CPACK_DEBIAN_SORVANE_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/dist/debian/conffiles)
set(CPACK_DEBIAN_SORVANE_DESCRIPTION
"file mover that runs unattended, as a service or a command
Sorvane scans a source folder every few seconds, or watches it, and moves
every file whose name matches a wildcard into a destination folder. A file
is never lost or truncated: across file systems the copy is complete and
durable before the source is deleted, a file still being written is left
where it is, and an unreachable folder or a full disk is reported and tried
again at the next scan. Owner, mode and times of each file are kept.

This package holds the mover without windows, the systemd units that run
one mover per configuration in /etc/sorvane, the manual and an example
configuration. It needs no graphical libraries.")
set(CPACK_DEBIAN_DESKTOP_PACKAGE_NAME sorvane-desktop)
set(CPACK_DEBIAN_DESKTOP_PACKAGE_DEPENDS "sorvane (= ${packageVersion}-${debianRevision})")
set(CPACK_DEBIAN_DESKTOP_DESCRIPTION
"file mover that runs unattended - window and tray icon
Sorvane scans a source folder every few seconds, or watches it, and moves
every file whose name matches a wildcard into a destination folder, without
ever losing or truncating a file.

This package holds sorvane-desktop, the mover with a window that lists what
it did and an icon in the notification area, and its menu entry.")
include(CPack)
