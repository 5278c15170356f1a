#include "ui/text/code_page.h"

#include "ui/common/cp1251.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

namespace ui {

std::string WindowsToDos(std::string_view bytes)
{
    std::string out(bytes);
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0xC0 && b <= 0xEF)
            c = static_cast<char>(b - 0x40);
        else if (b >= 0xF0)
            c = static_cast<char>(b - 0x10);
    }
    return out;
}

std::string DosToWindows(std::string_view bytes)
{
    std::string out(bytes);
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 && b <= 0xAF)
            c = static_cast<char>(b + 0x40);
        else if (b >= 0xE0 && b <= 0xEF)
            c = static_cast<char>(b + 0x10);
    }
    return out;
}

void ConvertMemo(QPlainTextEdit& memo, std::string (*convert)(std::string_view))
{
    QTextDocument* doc = memo.document();
    // Lengths do not change, so the caret and selection go back where they were.
    const QTextCursor caret = memo.textCursor();
    const int anchor = caret.anchor();
    const int position = caret.position();
    memo.setUpdatesEnabled(false);
    QTextCursor bulk(doc);
    bulk.beginEditBlock();
    // Each block is one line; its length never changes, so the blocks stay where they are.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QString line = block.text();
        const QString converted = ToQ(convert(FromQ(line)));
        if (converted == line)
            continue;
        QTextCursor c(block);
        c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        c.insertText(converted);
    }
    bulk.endEditBlock();
    QTextCursor restored(doc);
    restored.setPosition(anchor);
    restored.setPosition(position, QTextCursor::KeepAnchor);
    memo.setTextCursor(restored);
    memo.setUpdatesEnabled(true);
}

} // namespace ui
