#pragma once
// A text channel on a printer: lines drawn top to bottom, long lines continued, new pages as needed.

#include <QFont>
#include <QString>

#include <memory>
#include <stdexcept>
#include <vector>

class QPainter;
class QPrinter;

namespace ui {

// An input/output error of the channel: the job could not be started, written or ended.
class PrintError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One piece of text as the channel drew it.
struct PrintedLine {
    int page = 1;
    QString text;
    QFont font;
};

class PrintChannel {
public:
    explicit PrintChannel(QPrinter& printer);
    ~PrintChannel();

    // Starts the print job on the printer.
    void Open();
    // The font of the lines written from now on.
    void SetFont(const QFont& font);
    // Draws one line below the previous one; a line too wide continues on the next.
    void WriteLine(const QString& line);
    // Ends the job and sends it to the printer; does nothing when no job is open.
    void Close();
    bool IsOpen() const { return painter_ != nullptr; }

    // Every piece drawn so far, in order, with its page and font.
    const std::vector<PrintedLine>& Drawn() const { return drawn_; }

private:
    void drawPiece(const QString& piece);

    QPrinter& printer_;
    std::unique_ptr<QPainter> painter_;
    QFont font_;
    int page_ = 1;
    int y_ = 0;
    std::vector<PrintedLine> drawn_;
};

} // namespace ui
