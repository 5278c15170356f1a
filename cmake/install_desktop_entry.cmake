# Writes the desktop entry for an installed program (cmake -P, or included at install time).
# In: STRUMBOOK_ENTRY_TEMPLATE, STRUMBOOK_PROGRAM_DIR (absolute, holds `strumbook`), STRUMBOOK_ENTRY_FILE.
# Exec takes a quoted argument with \ " ` $ escaped; the file's string escaping then doubles each
# backslash. Path is a plain string value.
string(REGEX REPLACE "([\\\"`$])" "\\\\\\1" exec_arg "${STRUMBOOK_PROGRAM_DIR}/strumbook")
string(REPLACE "\\" "\\\\" exec_arg "${exec_arg}")
string(REPLACE "\\" "\\\\" STRUMBOOK_DIR "${STRUMBOOK_PROGRAM_DIR}")
set(STRUMBOOK_EXEC "\"${exec_arg}\"")
configure_file("${STRUMBOOK_ENTRY_TEMPLATE}" "${STRUMBOOK_ENTRY_FILE}" @ONLY)
