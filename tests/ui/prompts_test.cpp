/*
 * Checks that QtPrompts::Message puts up a modal QMessageBox whose title and buttons follow the
 * message kind, shows the text as plain text and returns the answer for the button pressed. It
 * also checks that ToolkitFilter turns pipe-separated filters into Qt's "name (patterns)" form.
 * Each message case arms a zero-delay timer before the blocking call, so the timer fires inside
 * the box's modal loop, records what the box shows and clicks a button to end it.
 */
#include "ui/common/prompts.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

using namespace ui;

TEST(QtPromptsBox, TitleButtonsAndPlainTextByKind)
{
    struct Case {
        MessageKind kind;
        MessageButtons buttons;
        const char* title;
        QMessageBox::StandardButtons shown;
        QMessageBox::StandardButton press;
        Answer expected;
    } cases[] = {
        {MessageKind::Warning, MessageButtons::Ok, "Предупреждение", QMessageBox::Ok, QMessageBox::Ok, Answer::Ok},
        {MessageKind::Confirmation, MessageButtons::OkCancel, "Подтверждение", QMessageBox::Ok | QMessageBox::Cancel,
         QMessageBox::Cancel, Answer::Cancel},
        {MessageKind::Confirmation, MessageButtons::OkCancel, "Подтверждение", QMessageBox::Ok | QMessageBox::Cancel,
         QMessageBox::Ok, Answer::Ok},
        {MessageKind::Information, MessageButtons::Ok, "Информация", QMessageBox::Ok, QMessageBox::Ok, Answer::Ok},
        {MessageKind::Error, MessageButtons::Ok, "Ошибка", QMessageBox::Ok, QMessageBox::Ok, Answer::Ok},
    };
    QtPrompts prompts;
    // The markup and the ampersand would render differently as rich text, so an unchanged text
    // together with Qt::PlainText proves nothing in it was interpreted.
    const QString text = QString::fromUtf8("Удалить песню- [<b>Кино</b> & Co]");
    for (const Case& c : cases) {
        QString title, shownText;
        Qt::TextFormat format = Qt::AutoText;
        QMessageBox::StandardButtons buttons;
        // Message blocks until the box closes, so this shot runs inside its loop, and the click is
        // what lets Message return.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            shownText = box->text();
            format = box->textFormat();
            buttons = box->standardButtons();
            box->button(c.press)->click();
        });
        EXPECT_EQ(prompts.Message(nullptr, c.kind, text, c.buttons), c.expected);
        EXPECT_EQ(title, QString::fromUtf8(c.title));
        EXPECT_EQ(shownText, text);
        EXPECT_EQ(format, Qt::PlainText);
        EXPECT_EQ(buttons, c.shown);
    }
}

TEST(QtPromptsFilter, PipeFiltersBecomeToolkitFilters)
{
    EXPECT_EQ(ToolkitFilter(QString::fromUtf8("Текстовые файлы|*.txt")), QString::fromUtf8("Текстовые файлы (*.txt)"));
    // A name that already carries its pattern in parentheses is kept as it is, with no second
    // "(*.xml)" added.
    EXPECT_EQ(ToolkitFilter(QString::fromUtf8("Фийлы Обновлений (*.xml)|*.xml")),
              QString::fromUtf8("Фийлы Обновлений (*.xml)"));
    // Entries alternate name and patterns; ";" between patterns becomes a space, and the pairs are
    // joined with ";;".
    EXPECT_EQ(ToolkitFilter("A|*.a;*.b|B|*.c"), "A (*.a *.b);;B (*.c)");
}
