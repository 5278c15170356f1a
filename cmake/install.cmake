# `cmake --install BUILD --prefix PREFIX`, and the Debian package's install step: the program and
# its companion into PREFIX/bin; the desktop entry, icons, metainfo, manual pages and the shell
# completion under PREFIX/share. Installed into the system's folders the program keeps its
# catalogue in ~/Strumbook; in a prefix the user can write to, beside the executable
# (store/catalogue_home.h).
include(GNUInstallDirs)
set(STRUMBOOK_APP_ID org.strumbook.Strumbook)

install(TARGETS strumbook RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET strumbook-cli)
  install(TARGETS strumbook-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/pictures/icon/strumbook_${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${STRUMBOOK_APP_ID}.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/assets/pictures/icon/strumbook.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${STRUMBOOK_APP_ID}.svg)
install(FILES ${PROJECT_SOURCE_DIR}/assets/desktop/${STRUMBOOK_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages in English and Russian (the package compresses them), and Tab completion.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/man/strumbook.1 ${PROJECT_SOURCE_DIR}/packaging/man/strumbook-cli.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/man/ru/strumbook.1 ${PROJECT_SOURCE_DIR}/packaging/man/ru/strumbook-cli.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/ru/man1)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/completion/strumbook-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# The entry names the executable by its full path, which is known only when installing (--prefix).
install(CODE "
  set(STRUMBOOK_ENTRY_TEMPLATE \"${PROJECT_SOURCE_DIR}/assets/desktop/${STRUMBOOK_APP_ID}.desktop.in\")
  set(STRUMBOOK_PROGRAM_DIR \"${CMAKE_INSTALL_BINDIR}\")
  if(NOT IS_ABSOLUTE \"\${STRUMBOOK_PROGRAM_DIR}\")
    set(STRUMBOOK_PROGRAM_DIR \"\${CMAKE_INSTALL_PREFIX}/\${STRUMBOOK_PROGRAM_DIR}\")
  endif()
  set(STRUMBOOK_ENTRY_FILE
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/${STRUMBOOK_APP_ID}.desktop\")
  message(STATUS \"Installing: \${STRUMBOOK_ENTRY_FILE}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/install_desktop_entry.cmake\")
")
