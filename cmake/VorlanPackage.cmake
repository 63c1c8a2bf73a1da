# SPDX-License-Identifier: MIT
# The Debian package, built by `cpack -G DEB` from the install rules (see
# scripts/package.sh): vorlan_<version>_<architecture>.deb, installed below
# /usr, with the shared libraries it needs found by dpkg-shlibdeps.
# dpkg's own triggers of shared-mime-info and desktop-file-utils update the
# MIME and desktop databases when the package is installed or removed.

set(CPACK_PACKAGE_NAME vorlan)
set(CPACK_PACKAGE_VENDOR "The Vorlan developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "Vorlan loads a PAR version 1 parity set from any of its PAR files, checks
every file by size and MD5, repairs missing and corrupt files with
Reed-Solomon parity, creates new sets, renames misnamed files and watches
a download until the set is complete or repairable. The package holds the
window (vorlan) and the terminal front end (vorlan-cli).")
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

set(VORLAN_PACKAGE_MAINTAINER "The Vorlan developers <vorlan@invalid>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VORLAN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Added to what dpkg-shlibdeps finds: the MIME database must know the type
# for PAR files to open in the window.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "shared-mime-info")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "desktop-file-utils, hicolor-icon-theme, xdg-utils")

include(CPack)
