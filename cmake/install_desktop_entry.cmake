# Writes the desktop entry for an installed program (cmake -P, or included at install time).
# In: STRUMBOOK_ENTRY_TEMPLATE, STRUMBOOK_PROGRAM_DIR (absolute, holds `strumbook`), STRUMBOOK_ENTRY_FILE;
# STRUMBOOK_ICON (default org.strumbook.Strumbook) and STRUMBOOK_DEVEL (a development build: its
# name says so, so it is told apart from the package's entry in the menu).
# Exec takes a quoted argument with \ " ` $ escaped; the file's string escaping then doubles each
# backslash.
string(REGEX REPLACE "([\\\"`$])" "\\\\\\1" exec_arg "${STRUMBOOK_PROGRAM_DIR}/strumbook")
string(REPLACE "\\" "\\\\" exec_arg "${exec_arg}")
set(STRUMBOOK_EXEC "\"${exec_arg}\"")
if(NOT STRUMBOOK_ICON)
  set(STRUMBOOK_ICON org.strumbook.Strumbook)
endif()
if(STRUMBOOK_DEVEL)
  set(STRUMBOOK_NAME_EN "Strumbook (development build)")
  set(STRUMBOOK_NAME_RU "Strumbook (сборка)")
else()
  set(STRUMBOOK_NAME_EN "Strumbook")
  set(STRUMBOOK_NAME_RU "Strumbook")
endif()
configure_file("${STRUMBOOK_ENTRY_TEMPLATE}" "${STRUMBOOK_ENTRY_FILE}" @ONLY)
