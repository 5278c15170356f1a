#include "ui/dialogs/upper_case.h"

#include "song/codepage.h"
#include "ui/common/cp1251.h"

namespace ui {

void UpperTypedChar(QChar& key)
{
    const std::string bytes = FromQ(QString(key));
    // A character without a 1251 byte is left as typed; the codec decides what is stored.
    if (bytes.size() != 1 || (bytes[0] == '?' && key != QLatin1Char('?')))
        return;
    key = ToQ(std::string(1, song::UpperChar(bytes[0]))).at(0);
}

QString UpperQ(const QString& text)
{
    return ToQ(song::UpperText(FromQ(text)));
}

} // namespace ui
