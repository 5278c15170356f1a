#pragma once
// A song text on paper under a two-line header.

#include <QFont>
#include <QString>
#include <QStringList>

namespace ui {

class PrintChannel;

// Header in the memo font 6 points larger, a line with one space, then each line in the memo font.
// False when the channel reported an output error; the job is closed in every case.
bool PrintOut(PrintChannel& channel, const QStringList& lines, const QFont& memoFont, const QString& group,
              const QString& title);

} // namespace ui
