/*
 * Reads and writes one named field of the data source's table as text, with no widget on screen.
 * SetDataField must be called first: Text gives an empty string, and SetLines an engine error,
 * while no field is bound.
 */
#include "ui/text/db_memo.h"

#include "ui/text/memo_lines.h"

namespace ui {

TDBMemo::TDBMemo(store::TDataSource& source, QObject* parent) : QObject(parent), source_(source)
{
    setObjectName(QStringLiteral("DBMemo1"));
}

void TDBMemo::SetDataField(const std::string& name)
{
    if (!source_.DataSet)
        throw store::EngineError("DataSource has no dataset");
    source_.DataSet->FieldByName(name); // checks the name
    field_ = name;
}

std::string TDBMemo::Text() const
{
    // An inactive table also reads as empty text.
    if (field_.empty() || !source_.DataSet || !source_.DataSet->Active())
        return {};
    return source_.DataSet->FieldByName(field_).AsString();
}

void TDBMemo::SetLines(const QStringList& lines)
{
    if (field_.empty() || !source_.DataSet)
        throw store::EngineError("Field not bound");
    // JoinLines ends each line with CR LF before the field takes the text.
    source_.DataSet->FieldByName(field_).SetAsString(JoinLines(lines));
}

} // namespace ui
