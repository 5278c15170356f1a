// The song text window's chords menu: transposition of what the window shows.

#include "ui/text/text_window.h"

#include "exchange/transpose.h"
#include "ui/common/cp1251.h"
#include "ui/common/main_list.h"
#include "ui/common/menu_command.h"
#include "ui/common/status_bar.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

namespace ui {

namespace {

constexpr int kPanelWidth = 70;

// The memo's characters as it holds them, lines parted by '\n'.
QString memoRawText(const QPlainTextEdit& memo)
{
    return memo.document()->toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

// The text moved by `semitones`. Lines that the move leaves alone are kept as they were, so a character
// that code page 1251 lacks (typed in edit state) survives.
QString transposed(const QString& text, int semitones)
{
    return QString::fromStdString(exchange::TransposeText(text.toStdString(), semitones));
}

// "Тон: +2", "Тон: −1" (a true minus sign: the panel is screen text, not song text), nothing at 0.
QString shiftCaption(int shift)
{
    if (shift == 0)
        return {};
    const QString sign = shift > 0 ? QStringLiteral("+") : QString(QChar(0x2212));
    return QStringLiteral("Тон: ") + sign + QString::number(std::abs(shift));
}

// Replaces the memo's text where the user was reading: the cursor's line and column and the scroll
// stay. In edit state it is one step of the memo's undo.
void replaceMemoText(QPlainTextEdit& memo, const QString& text, bool asEdit)
{
    const QTextCursor old = memo.textCursor();
    const int block = old.blockNumber();
    const int column = old.positionInBlock();
    const int vertical = memo.verticalScrollBar()->value();
    const int horizontal = memo.horizontalScrollBar()->value();
    if (asEdit) {
        QTextCursor all(memo.document());
        all.beginEditBlock();
        all.select(QTextCursor::Document);
        all.insertText(text);
        all.endEditBlock();
    } else {
        memo.setPlainText(text);
    }
    QTextBlock b = memo.document()->findBlockByNumber(block);
    if (!b.isValid())
        b = memo.document()->lastBlock();
    QTextCursor c(b);
    c.setPosition(b.position() + qMin(column, b.length() - 1));
    memo.setTextCursor(c);
    memo.verticalScrollBar()->setValue(vertical);
    memo.horizontalScrollBar()->setValue(horizontal);
}

} // namespace

void TForm2::buildChordsMenu()
{
    Chords1 = MainMenu1->addMenu(QStringLiteral("Аккорды"));
    Chords1->setObjectName(QStringLiteral("Chords1"));
    auto item = [this](const char* name, const QString& caption, const QKeySequence& key, void (TForm2::*handler)()) {
        QAction* a = MakeMenuItem(Chords1, name, caption, key, {});
        connect(a, &QAction::triggered, this, [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
        return a;
    };
    ChordsUp1 = item("ChordsUp1", QStringLiteral("Выше на полтона"), QKeySequence(Qt::CTRL | Qt::Key_Up),
                     &TForm2::ChordsUp1Click);
    ChordsDown1 = item("ChordsDown1", QStringLiteral("Ниже на полтона"), QKeySequence(Qt::CTRL | Qt::Key_Down),
                       &TForm2::ChordsDown1Click);
    ChordsOriginal1 = item("ChordsOriginal1", QStringLiteral("Исходная тональность"),
                           QKeySequence(Qt::CTRL | Qt::Key_0), &TForm2::ChordsOriginal1Click);
    Chords1->addSeparator();
    ChordsPlay1 = item("ChordsPlay1", QStringLiteral("Исполнение"), QKeySequence(Qt::Key_F5), &TForm2::ChordsPlay1Click);
}

void TForm2::buildChordsPanel() { StatusBar1->AddPanel(kPanelWidth, Qt::AlignLeft, true); }

void TForm2::ChordsUp1Click() { transposeTo((chords_.shift + 1) % 12); }

void TForm2::ChordsDown1Click() { transposeTo((chords_.shift - 1) % 12); }

void TForm2::ChordsOriginal1Click() { transposeTo(0); }

void TForm2::ChordsPlay1Click()
{
    // The view takes the text in its own key and the shift shown here.
    const QString current = memoRawText(*Memo1);
    QString original = current;
    if (chords_.active && current == chords_.shown)
        original = chords_.baseShift == 0 ? chords_.base : transposed(chords_.base, -chords_.baseShift);
    else if (chords_.shift != 0)
        original = transposed(current, -chords_.shift);
    list_.ShowPlayView(windowTitle(), FromQ(original), chords_.shift);
}

void TForm2::transposeTo(int shift)
{
    const QString current = memoRawText(*Memo1);
    // A text typed or put in since the last move is the new starting point, at the shift shown.
    if (!chords_.active || current != chords_.shown) {
        chords_.base = current;
        chords_.baseShift = chords_.shift;
        chords_.active = true;
    }
    chords_.shift = shift;
    chords_.shown = transposed(chords_.base, shift - chords_.baseShift);
    if (chords_.shown != current)
        replaceMemoText(*Memo1, chords_.shown, EditState());
    StatusBar1->Panel(3)->setText(shiftCaption(shift));
}

void TForm2::showUntransposed()
{
    if (chords_.active && chords_.shift != chords_.baseShift && memoRawText(*Memo1) == chords_.shown)
        replaceMemoText(*Memo1, chords_.base, EditState());
    forgetShift();
}

void TForm2::forgetShift()
{
    chords_ = ChordView();
    StatusBar1->Panel(3)->clear();
}

bool TForm2::isChordsShortcut(const QKeyEvent& key) const
{
    const QKeySequence pressed(key.keyCombination());
    for (const QAction* a : {ChordsUp1, ChordsDown1, ChordsOriginal1, ChordsPlay1})
        if (a->shortcut() == pressed)
            return true;
    return false;
}

} // namespace ui
