# SPDX-License-Identifier: MIT
# The Debian packages, built by one `cpack -G DEB` from the install rules
# (see scripts/package.sh), one per install component:
#   vorlan-cli_<version>_<arch>.deb  the terminal program, its man page and
#                                    completions; no Qt, for servers
#   vorlan_<version>_<arch>.deb      the window and everything the desktop
#                                    reads; depends on the same vorlan-cli
# Both install below /usr, with the shared libraries they need found by
# dpkg-shlibdeps. dpkg's own triggers of shared-mime-info and
# desktop-file-utils update the MIME and desktop databases when vorlan is
# installed or removed.

set(CPACK_PACKAGE_NAME vorlan)
set(CPACK_PACKAGE_VENDOR "The Vorlan developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Each package's description starts with its own synopsis line; a shared
# summary would be put in front of both.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://github.com/vorlan/vorlan")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
# Staged with DESTDIR, so that install rules see the real prefix /usr
# (whatever CMAKE_INSTALL_PREFIX the build was configured with).
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR "")

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli gui)
set(CPACK_COMPONENTS_GROUPING IGNORE)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VORLAN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_CLI_PACKAGE_NAME vorlan-cli)
set(CPACK_COMPONENT_CLI_DESCRIPTION
"check, repair and create PAR 2.0 and PAR 1 parity archives (terminal)
vorlan-cli checks parity sets (PAR 2.0 and PAR version 1) from any of their
PAR files, repairs missing and damaged files with Reed-Solomon recovery
data, creates new sets, puts misnamed files right and watches a download
until the set is complete or repairable. Its reports, verdicts and exit codes
are made for scripts; it checks every set found in a folder in one run.
.
This package holds the terminal program only and needs no graphical
toolkit, for servers and scripts. The vorlan package adds the window.")

set(CPACK_DEBIAN_GUI_PACKAGE_NAME vorlan)
set(CPACK_DEBIAN_GUI_PACKAGE_SECTION utils)
# Added to what dpkg-shlibdeps finds: the window runs vorlan-cli's version
# of the same code, and the MIME database must know the types for PAR files
# to open in it.
set(CPACK_DEBIAN_GUI_PACKAGE_DEPENDS "vorlan-cli (= ${PROJECT_VERSION}), shared-mime-info")
set(CPACK_DEBIAN_GUI_PACKAGE_RECOMMENDS "desktop-file-utils, hicolor-icon-theme, xdg-utils")
set(CPACK_COMPONENT_GUI_DESCRIPTION
"check, repair and create PAR 2.0 and PAR 1 parity archives (window)
Vorlan loads a parity set, PAR 2.0 or PAR version 1, from any of its PAR
files, checks every file by size and MD5 and shows each one as a coloured
block. It repairs missing and damaged files with Reed-Solomon recovery data,
creates new sets of either format, gives misnamed files their right names
and watches a download until the set is complete or repairable.
.
PAR files open in Vorlan from the file manager. Dolphin, Nemo and the
desktop entry offer to create a recovery set from any files, and to check
or repair a set from one of its PAR files. The terminal program comes from
vorlan-cli.")

include(CPack)
