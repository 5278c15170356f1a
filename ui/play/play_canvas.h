#pragma once
// The playing view's song and diagrams: the lines laid out for the window's width (song/wrap.h) in one
// column, or in two read like a book, scrolled smoothly by one offset; and the chords' diagrams.

#include "chords/shapes.h"
#include "song/columns.h"
#include "song/transpose.h"
#include "song/wrap.h"

#include <QColor>
#include <QFont>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace ui {

struct PlayTheme {
    QColor paper, ink, chords, labels;
};
extern const PlayTheme kPlayLight;
extern const PlayTheme kPlayDark;

// The song's lines painted large: chord rows bold in their colour, section labels apart. One column
// wraps to the width (or cuts, with wrapping off). Two columns stand side by side when the widest line
// fits twice; they are read like a book, C0 C1 then C2 C3, and the one offset scrolls the left column
// from C0 on to C2 while the right holds C1, then the right from C1 on to C3 while the left holds C2, so
// a column always waits in full on the screen while the other is read and moves on.
class PlayCanvas : public QWidget {
public:
    explicit PlayCanvas(QWidget* parent);

    std::function<void()> onHandScroll;
    std::function<void(int)> onZoom;
    std::function<void()> onOffset;

    // The song as read (the shapes); laid out again at every change of width or font.
    void setSong(const song::HeldSong& song);
    void setTextFont(const QFont& f);
    void setTheme(const PlayTheme& t);
    void setWrap(bool wrap);
    bool wrap() const { return wrap_; }

    bool twoColumns() const { return two_; }
    int lineHeight() const { return lineHeight_; }
    double offset() const { return offset_; }
    double end() const;
    void setOffset(double y);
    // A screen on: the next pair of columns in two, a screen less a line in one.
    void page(int direction);
    // The laid-out lines in reading order.
    QStringList shownLines() const;
    // The lines (indexes into shownLines) wholly on the screen now.
    std::vector<int> fullyVisible() const;
    // The characters of the widest line of the song and how many fit across in one column.
    std::size_t widestLine() const;
    int columnChars() const;
    // The width in pixels of `chars` characters in the font `f`.
    static int textWidth(const QFont& f, std::size_t chars);

protected:
    void resizeEvent(QResizeEvent*) override { relayout(); }
    void paintEvent(QPaintEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent*) override { dragging_ = false; }

private:
    struct Line {
        QString text;
        song::LineKind kind = song::LineKind::Lyrics;
        int labelEnd = 0; // the label's characters at the start of a labelled chord line's first piece
    };
    void relayout();
    void handScrolled();
    int columnHeight() const { return rows_ * lineHeight_; }
    // Where a column slot's strip stands at the offset: 0 the left, 1 the right.
    double slotPosition(int slot) const;
    void paintLine(QPainter& p, const Line& l, int x, int baseline);

    song::HeldSong song_;
    bool hasSong_ = false;
    std::vector<Line> lines_;
    std::vector<song::ColumnRange> columns_;
    std::size_t widest_ = 0;
    QFont font_;
    QFont bold_;
    PlayTheme theme_;
    int lineHeight_ = 20;
    int charWidth_ = 10;
    int rows_ = 1;
    bool two_ = false;
    bool wrap_ = true;
    double offset_ = 0;
    double dragFrom_ = 0;
    double dragOffset_ = 0;
    bool dragging_ = false;
};

// The song's chords as diagrams in a row along the bottom, in the order they first appear.
class DiagramStrip : public QWidget {
public:
    explicit DiagramStrip(QWidget* parent);
    void setChords(QStringList names, std::vector<std::optional<chords::Shape>> shapes);
    void setTheme(const PlayTheme& t);
    const QStringList& names() const { return names_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QStringList names_;
    std::vector<std::optional<chords::Shape>> shapes_;
    PlayTheme theme_;
};

} // namespace ui
