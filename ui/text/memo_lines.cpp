/*
 * Moves song text between its stored form (code page 1251, lines ended by CR LF) and a
 * QPlainTextEdit memo, and reads the memo back either as its paragraphs or as the pieces the
 * screen shows. SplitLines and JoinLines convert through ToQ and FromQ. PutLines writes a break
 * after every line, so the memo ends in an empty block. forEachLineBlock leaves that block out,
 * which makes PutLines followed by MemoLines give back the same lines, an empty list included.
 */
#include "ui/text/memo_lines.h"

#include "song/lines.h"
#include "ui/common/cp1251.h"

#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>

namespace ui {

QStringList SplitLines(std::string_view text)
{
    QStringList lines;
    for (std::string_view body : song::LineBodies(text))
        lines << ToQ(body);
    return lines;
}

// Every line gets CR LF, the last one too: an empty list gives an empty string, and {"a", ""}
// gives "a\r\n\r\n".
std::string JoinLines(const QStringList& lines)
{
    std::string out;
    for (const QString& line : lines) {
        out += FromQ(line);
        out += "\r\n";
    }
    return out;
}

// With a break after the last line as well, the document always ends in an empty block, which
// forEachLineBlock takes as the end of a final break and not as a line.
void PutLines(QPlainTextEdit& memo, const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QLatin1Char('\n');
    memo.setPlainText(text);
}

QString MemoText(const QPlainTextEdit& memo)
{
    // Raw text keeps a no-break space as it is; blocks are parted by U+2029.
    QString text = memo.document()->toRawText();
    // Each block boundary becomes CR LF and the last block has none, so for a memo filled by
    // PutLines the result matches what JoinLines makes of the same lines.
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    return text;
}

namespace {

// The blocks that count as lines: a last, empty block is only the end of a final break.
template <typename F>
void forEachLineBlock(const QPlainTextEdit& memo, F&& f)
{
    const QTextDocument* doc = memo.document();
    const QTextBlock last = doc->lastBlock();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        // length() counts the block's separator, so <= 1 means the last block is empty. An empty
        // document yields no lines, and a document ending without a break keeps its last line.
        if (b == last && b.length() <= 1)
            break;
        f(b);
    }
}

} // namespace

QStringList MemoLines(const QPlainTextEdit& memo)
{
    QStringList out;
    forEachLineBlock(memo, [&](const QTextBlock& b) { out << b.text(); });
    return out;
}

QStringList ShownLines(const QPlainTextEdit& memo)
{
    if (memo.lineWrapMode() == QPlainTextEdit::NoWrap)
        return MemoLines(memo);
    // With the plain-text layout, ensureBlockLayout lays each block out before its lines are read;
    // with any other layout that step is skipped.
    auto* layout = qobject_cast<QPlainTextDocumentLayout*>(memo.document()->documentLayout());
    QStringList out;
    forEachLineBlock(memo, [&](const QTextBlock& b) {
        const QString text = b.text();
        if (layout)
            layout->ensureBlockLayout(b);
        const QTextLayout* tl = b.layout();
        // A block with no laid-out lines still gives one line, its whole text, so an empty
        // paragraph stays an empty line.
        if (!tl || tl->lineCount() == 0) {
            out << text;
            return;
        }
        for (int i = 0; i < tl->lineCount(); ++i) {
            const QTextLine line = tl->lineAt(i);
            // Start and length index into the block's text: a 30-character block wrapped after 20
            // gives the pieces [0,20) and [20,30).
            out << text.mid(line.textStart(), line.textLength());
        }
    });
    return out;
}

} // namespace ui
