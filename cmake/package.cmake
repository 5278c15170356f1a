# The Debian package (scripts/package, or cpack in a built tree): the program goes to
# /usr/libexec/strumbook and /usr/bin/strumbook is a launcher that copies it into the user's own
# folder, where its catalogue lives. The package's own files are a component that a plain
# `cmake --install` leaves out.
set(STRUMBOOK_LIBEXEC_DIR ${CMAKE_INSTALL_LIBEXECDIR}/strumbook)
set(STRUMBOOK_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/strumbook)
set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(staged ${PROJECT_BINARY_DIR}/packaging)

install(TARGETS strumbook RUNTIME DESTINATION ${STRUMBOOK_LIBEXEC_DIR} COMPONENT package EXCLUDE_FROM_ALL)
file(RELATIVE_PATH STRUMBOOK_LAUNCHER_TO_PROGRAM /${CMAKE_INSTALL_BINDIR} /${STRUMBOOK_LIBEXEC_DIR}/strumbook)
configure_file(${packaging}/strumbook.in ${staged}/strumbook @ONLY)
install(PROGRAMS ${staged}/strumbook DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT package EXCLUDE_FROM_ALL)
install(FILES ${packaging}/completion/strumbook-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT package EXCLUDE_FROM_ALL)
install(FILES ${packaging}/copyright DESTINATION ${STRUMBOOK_DOC_DIR} COMPONENT package EXCLUDE_FROM_ALL)

# Manual pages and the changelog go compressed, without a time stamp in the gzip header.
set(compressed)
foreach(page strumbook.1 strumbook-cli.1 ru/strumbook.1 ru/strumbook-cli.1 changelog)
  set(source ${packaging}/man/${page})
  if(page STREQUAL "changelog")
    set(source ${packaging}/changelog)
  endif()
  set(target ${staged}/${page}.gz)
  get_filename_component(target_dir ${target} DIRECTORY)
  add_custom_command(OUTPUT ${target}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${target_dir}
    COMMAND gzip -9 -n -c ${source} > ${target}
    DEPENDS ${source} VERBATIM)
  list(APPEND compressed ${target})
endforeach()
add_custom_target(strumbook_package_files ALL DEPENDS ${compressed})
install(FILES ${staged}/strumbook.1.gz ${staged}/strumbook-cli.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT package EXCLUDE_FROM_ALL)
install(FILES ${staged}/ru/strumbook.1.gz ${staged}/ru/strumbook-cli.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/ru/man1 COMPONENT package EXCLUDE_FROM_ALL)
install(FILES ${staged}/changelog.gz DESTINATION ${STRUMBOOK_DOC_DIR} COMPONENT package EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME strumbook)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Strumbook developers")
set(CPACK_PACKAGE_CONTACT "The Strumbook developers <strumbook@example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://strumbook.example.org/")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# Everything a plain install puts in place but the program in bin, and the package's own files.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Unspecified package)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The desktop entry is written at install time with the final path of the launcher.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the libraries do not tell: the fonts' free look-alikes and the toolkit's Russian texts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-urw-base35, fonts-liberation2, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Debian's control file has one description; apt shows it as it is, so it carries both languages.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[guitar song book with chords / песенник с аккордами для гитары
Strumbook keeps song texts with chord lines over the lyrics, by group
(performer) and album, with style and year. A song's window shows, edits,
prints and transposes it and converts it between the Cyrillic code pages
1251 and 866; update files carry songs from one catalogue into another;
strumbook-cli imports, exports (text, ChordPro, PDF songbook), searches and
transposes from the command line. The user interface is in Russian.

Strumbook хранит тексты песен со строками аккордов над словами по группам
(исполнителям) и альбомам, со стилем и годом. В окне песни её можно
показать, править, напечатать и транспонировать, перекодировать между
кодовыми страницами 1251 и 866; файлы обновления переносят песни из одного
каталога в другой; strumbook-cli импортирует, экспортирует (текст, ChordPro,
песенник PDF), ищет и транспонирует из командной строки.]=])
include(CPack)
