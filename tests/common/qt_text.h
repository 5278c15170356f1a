#pragma once
// Texts as a window shows them, written in the tests as UTF-8 literals.

#include <QStringList>

#include <initializer_list>

inline QStringList Utf8List(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* s : items)
        out << QString::fromUtf8(s);
    return out;
}
