/*
 * Loads and classifies update files and supplies the texts the update windows show.
 * ChooseUpdateFile resets the update table, binds it to the ".xml" form of the chosen name, opens
 * it and judges its field definitions with Recognize. The builder and the installer use FileExists
 * and ResetUpdateTable around their own work.
 */
#include "maintenance/update_file.h"

#include "store/catalogue.h"
#include "song/codepage.h"

#include <sys/stat.h>

namespace maint {

std::string NotUpdateFileText() { return song::Utf8ToCp1251("   Данный файл не является файлом обновления базы!"); }
std::string NoFileChosenText() { return song::Utf8ToCp1251("Не выбран файл!"); }
std::string ProgressLabelText() { return song::Utf8ToCp1251("Прогресс"); }

bool FileExists(const std::string& path)
{
    struct stat st;
    // An empty path gives false without a system call. A successful stat is enough, whatever kind
    // of entry it is.
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

std::string WithXmlExtension(const std::string& name)
{
    const size_t slash = name.find_last_of('/');
    const size_t dot = name.find_last_of('.');
    // A dot counts only after the last slash: "a.txt" gives "a.xml", and "dir.v/upd" gives
    // "dir.v/upd.xml".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return name.substr(0, dot) + ".xml";
    return name + ".xml";
}

void DefineUpdateFields(store::TClientDataSet& table)
{
    store::DefineSongFields(table);
}

Recognition Recognize(const store::TClientDataSet& table)
{
    static const char* const kNames[] = {"Groop", "Soong", "Alboom", "Style", "Year", "Text"};
    // The count decides first: a table with seven fields is NotUpdateFile even if its first six
    // names match.
    if (table.FieldDefCount() != 6)
        return Recognition::NotUpdateFile;
    // Names are compared with ==, exactly and in order, so "groop" gives OtherFieldNames.
    for (int i = 0; i < 6; ++i)
        if (table.FieldDefAt(i).name != kNames[i])
            return Recognition::OtherFieldNames;
    return Recognition::Accepted;
}

std::string NotUpdateFileMessage(std::string_view xmlName)
{
    return std::string(xmlName) + NotUpdateFileText();
}

std::string RecordCountLabel(int records)
{
    return song::Utf8ToCp1251("В данном обновлении ") + std::to_string(records) + song::Utf8ToCp1251(" записей");
}

void ResetUpdateTable(store::TClientDataSet& update)
{
    // Unbinding first: closing a bound table that holds changes would write them.
    update.SetFileName("");
    update.Close();
    update.ClearFieldDefs();
}

UpdateFileChoice ChooseUpdateFile(store::TClientDataSet& update, const std::string& chosen)
{
    UpdateFileChoice choice;
    // Existence is tested on the name as chosen, while the name loaded is its ".xml" form.
    if (!FileExists(chosen))
        return choice;
    ResetUpdateTable(update);
    choice.fileName = WithXmlExtension(chosen);
    update.SetFileName(choice.fileName);
    try {
        update.Open();
    } catch (const store::EngineError&) {
        ResetUpdateTable(update);
        throw;
    }
    switch (Recognize(update)) {
    case Recognition::Accepted:
        choice.outcome = UpdateFileChoice::Outcome::Accepted;
        break;
    case Recognition::OtherFieldNames:
        choice.outcome = UpdateFileChoice::Outcome::OtherFieldNames;
        break;
    case Recognition::NotUpdateFile:
        choice.outcome = UpdateFileChoice::Outcome::NotUpdateFile;
        choice.message = NotUpdateFileMessage(choice.fileName);
        // Returns before the count, so records stays 0, label stays empty and the table stays
        // open.
        return choice;
    }
    choice.records = update.RecordCount();
    choice.label = RecordCountLabel(choice.records);
    return choice;
}

} // namespace maint
