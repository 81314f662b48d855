# The Debian package `make package` builds with CPack: what goes in comes from the install rules, this file says
# what the package is (name, description, relations) and adds the files Debian asks of every package.

# The copyright file and the compressed changelog every Debian package carries in its documentation folder.
set(SF_PACKAGE_CHANGELOG "${CMAKE_BINARY_DIR}/packaging/changelog.gz")
add_custom_command(OUTPUT ${SF_PACKAGE_CHANGELOG}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${SF_PACKAGE_CHANGELOG}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(sf_package_changelog ALL DEPENDS ${SF_PACKAGE_CHANGELOG})
install(FILES packaging/copyright ${SF_PACKAGE_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The manual pages, compressed as Debian keeps them (gzip -9n: no name, no time stamp, so the package is
# reproducible); the backend's page is cups-sendfax(8), HylaFAX's client owning sendfax(1). cups-sandbox(1) stays in
# the tree with the script it documents, which is not installed.
set(SF_MAN_PAGES pdehost.1 sendfax-dialog.1 cups-sendfax.8)
set(sf_man_outputs)
foreach(page ${SF_MAN_PAGES})
  set(out "${CMAKE_BINARY_DIR}/man/${page}.gz")
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/man/${page} > ${out}
    DEPENDS ${PROJECT_SOURCE_DIR}/man/${page}
    VERBATIM)
  string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section "${page}")
  install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  list(APPEND sf_man_outputs ${out})
endforeach()
add_custom_target(sf_man_pages ALL DEPENDS ${sf_man_outputs})

# The dialog's launcher and its icon, where desktops look for them.
if(TARGET sendfax-dialog)
  install(FILES gui/com.quorvel.print.SendFaxDialog.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES gui/com.quorvel.print.SendFaxDialog.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sendfax)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The SendFax developers")
set(CPACK_PACKAGE_CONTACT "SendFax maintainers <maintainers@users.noreply.c-seed-d90df4c6.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "print-dialog panel that sends a print job as a fax")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# CPack installs the default component, which holds every install rule, so that it writes its staging tree's list
# to install_manifest_Unspecified.txt and leaves install_manifest.txt, which `make uninstall` reads, to the last
# `cmake --install`.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};Unspecified;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION "SendFax adds one panel to the print dialog of a multifunction printer that
can fax: the job goes to the printer or is sent as a fax to up to 50
numbers typed or picked from a vCard address book. The package holds the
scripted print-dialog host pdehost, the GTK print dialog sendfax-dialog, the
panel's plug-in bundle and the CUPS backend sendfax, which checks each fax
job's record and hands its destinations to a HylaFAX server.")
# The libraries the programs link decide the dependencies (dpkg-shlibdeps); the platform library and the address
# book's module are the package's own, in its private folder.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}/lib")
# What the print path runs besides the libraries: the scheduler that runs the backend and the fax server's client.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups-daemon, hylafax-client")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "hylafax-server, iaxmodem")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
