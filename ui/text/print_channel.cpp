/*
 * Draws text lines onto a QPrinter, page by page, through a QPainter that Open creates and Close
 * ends. WriteLine expands tabs, cuts a line into pieces that fit the viewport width and hands each
 * piece to drawPiece. drawPiece starts a new page when the piece would pass the bottom, draws it,
 * and records it with its page and font in drawn_. Open must come before WriteLine, and every
 * failure is raised as PrintError.
 */
#include "ui/text/print_channel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

namespace ui {

namespace {

// Tab stops fall every 8 columns, counted in the output built so far: "ab\tc" becomes "ab", 6
// spaces, then "c".
QString expandTabs(const QString& line)
{
    if (!line.contains(QLatin1Char('\t')))
        return line;
    QString out;
    for (QChar c : line) {
        if (c == QLatin1Char('\t'))
            out += QString(8 - out.size() % 8, QLatin1Char(' '));
        else
            out += c;
    }
    return out;
}

} // namespace

PrintChannel::PrintChannel(QPrinter& printer) : printer_(printer) {}

// Ends a job still open when the channel is dropped without Close, such as after a PrintError; the
// result of end() is not checked here.
PrintChannel::~PrintChannel()
{
    if (painter_)
        painter_->end();
}

void PrintChannel::Open()
{
    auto painter = std::make_unique<QPainter>();
    // The painter is kept only once begin succeeds, so IsOpen stays false after a failed start.
    if (!painter->begin(&printer_))
        throw PrintError("print job not started");
    painter_ = std::move(painter);
    page_ = 1;
    y_ = 0;
    painter_->setPen(Qt::black);
    painter_->setFont(font_);
}

void PrintChannel::SetFont(const QFont& font)
{
    font_ = font;
    if (painter_)
        painter_->setFont(font_);
}

void PrintChannel::WriteLine(const QString& line)
{
    if (!painter_)
        throw PrintError("print job not open");
    const QString text = expandTabs(line);
    // Metrics are taken for the printer device, so widths are in the same units as the painter's
    // viewport.
    const QFontMetrics fm(font_, &printer_);
    const int width = painter_->viewport().width();
    // Cut the line where the next character would pass the right edge; at least one per piece.
    int start = 0;
    do {
        int end = start;
        int advance = 0;
        while (end < text.size()) {
            const int w = fm.horizontalAdvance(text.at(end));
            // The end > start test lets the first character of a piece through even when it is
            // wider than the page, so each pass moves forward and the loop ends; an empty line
            // still draws one empty piece.
            if (end > start && advance + w > width)
                break;
            advance += w;
            ++end;
        }
        drawPiece(text.mid(start, end - start));
        start = end;
    } while (start < text.size());
}

void PrintChannel::drawPiece(const QString& piece)
{
    const QFontMetrics fm(font_, &printer_);
    const int height = painter_->viewport().height();
    // The y_ > 0 test keeps the first piece on its page even when a line is taller than the page,
    // so no page is left blank.
    if (y_ > 0 && y_ + fm.height() > height) {
        if (!printer_.newPage())
            throw PrintError("new page failed");
        ++page_;
        y_ = 0;
    }
    // drawText takes the baseline, so the ascent is added to the piece's top.
    painter_->drawText(0, y_ + fm.ascent(), piece);
    drawn_.push_back({page_, piece, font_});
    y_ += fm.lineSpacing();
    if (printer_.printerState() == QPrinter::Error)
        throw PrintError("printer error");
}

void PrintChannel::Close()
{
    if (!painter_)
        return;
    // painter_ is moved out first, so the channel counts as closed even when end fails, and a
    // second Close then does nothing.
    std::unique_ptr<QPainter> painter = std::move(painter_);
    if (!painter->end() || printer_.printerState() == QPrinter::Error)
        throw PrintError("print job not ended");
}

} // namespace ui
