/*
 * Converts between 1251 bytes and QString one character at a time through the song tables; FromQ
 * is AppendFromQ into a fresh string.
 */
#include "ui/common/cp1251.h"

#include "song/codepage.h"

namespace ui {

QString ToQ(std::string_view bytes)
{
    // One QChar per byte, so the string is sized once and filled in place; the cast to unsigned
    // char keeps bytes above 127 from giving a negative table index.
    QString out(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* data = out.data();
    for (size_t i = 0; i < bytes.size(); ++i)
        data[i] = QChar(song::kCp1251ToUnicode[static_cast<unsigned char>(bytes[i])]);
    return out;
}

std::string FromQ(const QString& text)
{
    std::string out;
    // Each UTF-16 unit gives at most one byte, so this reserve is enough.
    out.reserve(static_cast<size_t>(text.size()));
    AppendFromQ(text, out);
    return out;
}

void AppendFromQ(const QString& text, std::string& out)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.push_back('?');
            ++i;
            continue;
        }
        // A negative result means the code page lacks the character.
        const int b = song::UnicodeToCp1251(c.unicode());
        out.push_back(b < 0 ? '?' : static_cast<char>(b));
    }
}

} // namespace ui
