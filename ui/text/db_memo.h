#pragma once
// The data memo: the Text of the songs table's current (or pending) record, never seen on screen.

#include "store/dataset.h"

#include <QObject>
#include <QStringList>

#include <string>

namespace ui {

class TDBMemo : public QObject {
public:
    TDBMemo(store::TDataSource& source, QObject* parent);

    // Binds to a field of the source's table, named in any letter case; an unknown name is an engine error.
    void SetDataField(const std::string& name);
    const std::string& DataField() const { return field_; }

    // The stored text: the bound field's value in the table's current or pending record.
    std::string Text() const;
    // Stores each line followed by CR LF; the table must be in insert or edit state.
    void SetLines(const QStringList& lines);

private:
    store::TDataSource& source_;
    std::string field_;
};

} // namespace ui
