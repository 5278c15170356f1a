/*
 * Prints a song's text through a PrintChannel: the group and title in a larger font, a line
 * holding one space, then the song lines in the memo font, all in one print job.
 */
#include "ui/text/printout.h"

#include "ui/text/print_channel.h"

namespace ui {

bool PrintOut(PrintChannel& channel, const QStringList& lines, const QFont& memoFont, const QString& group,
              const QString& title)
{
    try {
        channel.Open();
        QFont header = memoFont;
        header.setPointSize(memoFont.pointSize() + 6);
        channel.SetFont(header);
        channel.WriteLine(QStringLiteral("Группа/Исполнитель: ") + group);
        channel.WriteLine(QStringLiteral("Название песни: ") + title);
        channel.WriteLine(QStringLiteral(" "));
        channel.SetFont(memoFont);
        for (const QString& line : lines)
            channel.WriteLine(line);
        channel.Close();
        return true;
    } catch (const PrintError&) {
        // The job is closed after a failure too; a second failure while closing is dropped,
        // because false is already the answer.
        try {
            channel.Close();
        } catch (const PrintError&) {
        }
        return false;
    }
}

} // namespace ui
