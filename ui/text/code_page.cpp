#include "ui/text/code_page.h"

#include "ui/common/cp1251.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

namespace ui {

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
