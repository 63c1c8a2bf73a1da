# SPDX-License-Identifier: MIT
# The hardening a Debian package is expected to carry (what dpkg-buildflags
# gives with hardening=+all): checked string and memory functions, stack
# protector, position-independent executables, and a read-only relocation
# table resolved at start. Only for builds that are shipped (VORLAN_HARDENING,
# set by scripts/package.sh): _FORTIFY_SOURCE needs the optimiser.
option(VORLAN_HARDENING "Build with the hardening flags of a Debian package" OFF)
if(VORLAN_HARDENING)
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong
                      -Wformat -Werror=format-security)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()

# vorlan_install_program(<target> <component>)
# Installs a program into bin/. A stripped install (cmake --install --strip,
# and every package) also drops the .comment and .note sections, which only
# name the compiler, as Debian's own packaging does.
function(vorlan_install_program target component)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()" COMPONENT ${component})
endfunction()
