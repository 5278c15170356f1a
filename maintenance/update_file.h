#pragma once
// The update file: a songs-shaped table file that carries songs between catalogues.

#include "store/dataset.h"

#include <string>
#include <string_view>

namespace maint {

// Message tail after the file name when a file is not an update file (1251 text).
std::string NotUpdateFileText();
// Warning when writing or installing without a chosen file: "Не выбран файл!" (1251 text).
std::string NoFileChosenText();
// Label text before a file is chosen and while installing: "Прогресс" (1251 text).
std::string ProgressLabelText();

// True when a file or folder of that name exists.
bool FileExists(const std::string& path);

// The name with its extension replaced by ".xml", or ".xml" appended when it has none.
std::string WithXmlExtension(const std::string& name);

// Defines the six update fields, in order, on a closed table without definitions.
void DefineUpdateFields(store::TClientDataSet& table);

// How a loaded table fares against the update-file rule.
enum class Recognition {
    Accepted,        // six fields named Groop, Soong, Alboom, Style, Year, Text, exact case
    OtherFieldNames, // six fields, other names: refused without a message
    NotUpdateFile,   // any other number of fields: refused with a message
};

// Applies the rule to a table's field definitions; types and sizes are not checked.
Recognition Recognize(const store::TClientDataSet& table);

// The refusal warning: the name with ".xml" followed by NotUpdateFileText().
std::string NotUpdateFileMessage(std::string_view xmlName);

// "В данном обновлении R записей" (1251 text).
std::string RecordCountLabel(int records);

// What choosing a file in the installer came to.
struct UpdateFileChoice {
    enum class Outcome { Missing, Accepted, OtherFieldNames, NotUpdateFile };
    Outcome outcome = Outcome::Missing;
    std::string fileName;  // the chosen name with ".xml"; goes into the edit only when Accepted
    int records = 0;       // record count, with six fields: Gauge1's MaxValue
    std::string label;     // RecordCountLabel(records), with six fields
    std::string message;   // the warning to show, for NotUpdateFile
};

// The installer's file choice: nothing when `chosen` does not exist; otherwise puts the update
// table back to rest, loads the ".xml" form of the name and applies the rule. A file that cannot
// be loaded throws EngineError, leaving the table closed and unbound. The window empties its edit
// whenever the outcome is not Missing (or an error is thrown) and fills it only when Accepted;
// after NotUpdateFile the table stays open on that file.
UpdateFileChoice ChooseUpdateFile(store::TClientDataSet& update, const std::string& chosen);

// Closed, without field definitions, bound to no file; pending changes are dropped, never written.
void ResetUpdateTable(store::TClientDataSet& update);

} // namespace maint
