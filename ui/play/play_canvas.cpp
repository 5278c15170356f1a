/*
 * Paints a song's laid-out lines for playing, either as one scrolling column or, when the widest
 * line fits twice across, as book-style column pairs, and a separate strip paints chord diagrams.
 * relayout turns the analysed song into cached Line entries, and into column ranges in two-column
 * mode, whenever the song, font or wrap setting changes. paintEvent and fullyVisible then read
 * that cache together with offset_. offset_ is the single scroll position, kept within [0, end()]
 * by setOffset and relayout, and moved by the wheel, dragging and page. The onOffset, onHandScroll
 * and onZoom callbacks tell the owner about offset changes, manual scrolling and Ctrl+wheel zoom.
 */
#include "ui/play/play_canvas.h"

#include "paint/chord_diagram.h"
#include "ui/common/cp1251.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Blank border on every side of the text area.
constexpr int kMargin = 16;
// Horizontal space between the two columns of a pair.
constexpr int kColumnGap = 48;
// The diagram strip is this tall plus 12 pixels.
constexpr int kDiagramHeight = 110;
constexpr std::size_t kUncut = std::size_t(1) << 20; // wider than any line: nothing wraps

} // namespace

const PlayTheme kPlayLight{QColor(0xFF, 0xFF, 0xFF), QColor(0x10, 0x10, 0x10), QColor(0x1F, 0x4F, 0xB0),
                           QColor(0x8A, 0x4B, 0x00)};
const PlayTheme kPlayDark{QColor(0x1C, 0x1C, 0x1E), QColor(0xE8, 0xE8, 0xE8), QColor(0xFF, 0xB4, 0x54),
                          QColor(0x7F, 0xC8, 0xA9)};

// Opaque painting is safe to declare because paintEvent fills the whole rectangle before drawing.
PlayCanvas::PlayCanvas(QWidget* parent) : QWidget(parent), theme_(kPlayLight)
{
    setObjectName(QStringLiteral("Canvas"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PlayCanvas::setSong(const song::HeldSong& song)
{
    song_ = song;
    // Setting hasSong_ lets relayout lay the song out.
    hasSong_ = true;
    relayout();
}

void PlayCanvas::setTextFont(const QFont& f)
{
    font_ = f;
    // bold_ is used for chord, label and heading lines and for all layout metrics.
    bold_ = f;
    bold_.setBold(true);
    relayout();
}

void PlayCanvas::setTheme(const PlayTheme& t)
{
    theme_ = t;
    // Colours do not affect layout, so a repaint is enough.
    update();
}

void PlayCanvas::setWrap(bool wrap)
{
    wrap_ = wrap;
    relayout();
}

int PlayCanvas::textWidth(const QFont& f, std::size_t chars)
{
    QFont bold = f;
    bold.setBold(true);
    // The width of `chars` bold 'M's, at least 1 pixel each; e.g. with a 10-pixel M, 40 characters
    // give 400.
    return std::max(1, QFontMetrics(bold).horizontalAdvance(QLatin1Char('M'))) * static_cast<int>(chars);
}

std::size_t PlayCanvas::widestLine() const { return widest_; }

// Characters that fit inside the margins; e.g. width 832 and a 10-pixel M give (832 − 32) / 10 =
// 80.
int PlayCanvas::columnChars() const { return std::max(1, (width() - 2 * kMargin) / charWidth_); }

double PlayCanvas::end() const
{
    // In two-column mode the offset counts in column heights and the last pair starts two columns
    // before the end, e.g. 5 columns give 3 × column height. In one column it is the text height
    // plus margins minus the view, e.g. 50 × 20 + 32 − 600 = 432, never below 0.
    if (two_)
        return std::max(0.0, double(static_cast<int>(columns_.size()) - 2) * columnHeight());
    return std::max(0.0, double(static_cast<int>(lines_.size()) * lineHeight_ + 2 * kMargin - height()));
}

void PlayCanvas::setOffset(double y)
{
    // An unchanged offset neither repaints nor calls onOffset.
    const double clamped = std::clamp(y, 0.0, end());
    if (clamped == offset_)
        return;
    offset_ = clamped;
    update();
    if (onOffset)
        onOffset();
}

void PlayCanvas::page(int direction)
{
    if (!two_) {
        setOffset(offset_ + direction * std::max(lineHeight_, height() - lineHeight_));
        return;
    }
    // Pairs stand at even multiples of a column's height: C0 C1, C2 C3 ...
    const double column = columnHeight();
    // The small tolerance keeps an offset that sits exactly on a column boundary from flooring to
    // the column before. Forward always goes to the next pair. Backward goes to the start of the
    // current pair if the offset is more than half a pixel past it, else to the pair before, which
    // setOffset clamps at 0. E.g. with a column height of 500 and an offset of 1200: k = 2 and
    // pair = 2, so forward goes to 2000 and backward to 1000.
    const int k = static_cast<int>(std::floor(offset_ / column + 1e-6));
    const int pair = k - k % 2;
    const int to = direction > 0 ? pair + 2 : offset_ > pair * column + 0.5 ? pair : pair - 2;
    setOffset(to * column);
}

QStringList PlayCanvas::shownLines() const
{
    // One entry per laid line, so wrapped pieces appear separately.
    QStringList out;
    for (const Line& l : lines_)
        out << l.text;
    return out;
}

// How far a slot's strip of columns is scrolled. Within each column height of offset, only one
// slot moves: the left one when k is even, the right one when k is odd, so the columns turn like
// pages. E.g. with a column height of 500 and an offset of 700: k = 1 and moved = 200, so slot 0
// sits at 500, showing column 2 whole, and slot 1 sits at 200.
double PlayCanvas::slotPosition(int slot) const
{
    const double column = columnHeight();
    const int k = static_cast<int>(std::floor(offset_ / column + 1e-9));
    const double moved = offset_ - k * column;
    const bool leftMoves = k % 2 == 0;
    if (slot == 0)
        return leftMoves ? (k / 2) * column + moved : ((k + 1) / 2) * column;
    return leftMoves ? (k / 2) * column : ((k - 1) / 2) * column + moved;
}

std::vector<int> PlayCanvas::fullyVisible() const
{
    std::vector<int> out;
    // Half a pixel of tolerance absorbs rounding of fractional offsets.
    constexpr double kEps = 0.5;
    if (!two_) {
        for (int i = 0; i < static_cast<int>(lines_.size()); ++i) {
            const double top = kMargin + i * lineHeight_ - offset_;
            // A line counts only if it lies wholly inside the view.
            if (top >= -kEps && top + lineHeight_ <= height() + kEps)
                out.push_back(i);
        }
        return out;
    }
    for (int j = 0; j < static_cast<int>(columns_.size()); ++j) {
        // Measured from the top of the column area, without the margin, and checked against one
        // column's height.
        const double stripTop = (j / 2) * double(columnHeight()) - slotPosition(j % 2);
        for (std::size_t i = columns_[static_cast<size_t>(j)].begin; i < columns_[static_cast<size_t>(j)].end; ++i) {
            const double top = stripTop + double(i - columns_[static_cast<size_t>(j)].begin) * lineHeight_;
            if (top >= -kEps && top + lineHeight_ <= columnHeight() + kEps)
                out.push_back(static_cast<int>(i));
        }
    }
    // Sorted into line order before returning.
    std::sort(out.begin(), out.end());
    return out;
}

void PlayCanvas::relayout()
{
    // Metrics come from the bold font so that chord and text lines share one character grid.
    const QFontMetrics m(bold_);
    lineHeight_ = std::max(1, m.lineSpacing());
    charWidth_ = std::max(1, m.horizontalAdvance(QLatin1Char('M')));
    // Lines per column, at least one even in a very short widget.
    rows_ = std::max(1, (height() - 2 * kMargin) / lineHeight_);
    lines_.clear();
    columns_.clear();
    widest_ = 0;
    two_ = false;
    if (hasSong_) {
        const song::AnalysedSong& song = song_.Analysed();
        widest_ = song::WidestLine(song);
        const int across = width() - 2 * kMargin;
        // Two columns need more than one song line and room for two widest lines plus the gap.
        two_ = song.lines.size() > 1
               && song::TwoColumns(static_cast<int>(widest_) * charWidth_, kColumnGap, across);
        // Two-column mode and wrapping switched off lay out uncut; otherwise the width in
        // characters is used, but never below kNarrowestLayout; e.g. 800 pixels at 10 per
        // character give 80.
        const std::size_t chars
            = two_ || !wrap_ ? kUncut : std::max<std::size_t>(song::kNarrowestLayout, static_cast<std::size_t>(across / charWidth_));
        const std::vector<song::LaidLine> laid = song::Layout(song, chars);
        lines_.reserve(laid.size());
        for (const song::LaidLine& l : laid) {
            const song::SongLine& source = song.lines[l.source];
            // Only the first piece of a labelled chord line keeps its label length; continuation
            // pieces paint wholly as chords.
            const int label = l.kind == song::LineKind::LabelledChords && !l.continuation ? static_cast<int>(source.labelEnd) : 0;
            lines_.push_back(Line{ToQ(l.text), l.kind, label});
        }
        // The laid lines are split into column ranges of rows_ lines each.
        if (two_)
            columns_ = song::BookColumns(laid, static_cast<std::size_t>(rows_));
    }
    // A shorter layout may pull the offset back to the new end.
    offset_ = std::clamp(offset_, 0.0, end());
    update();
    if (onOffset)
        onOffset(); // the scroll bar's range follows the new height
}

void PlayCanvas::paintLine(QPainter& p, const Line& l, int x, int baseline)
{
    auto draw = [&](int column, const QString& text, const QFont& f, const QColor& c) {
        p.setFont(f);
        p.setPen(c);
        // Columns are multiplied by the character width, so the label split lands on the grid.
        p.drawText(x + column * charWidth_, baseline, text);
    };
    switch (l.kind) {
    case song::LineKind::Chords:
        draw(0, l.text, bold_, theme_.chords);
        break;
    case song::LineKind::LabelledChords:
        // The label part and the chords after it are drawn separately, starting at column
        // labelEnd.
        draw(0, l.text.left(l.labelEnd), bold_, theme_.labels);
        draw(l.labelEnd, l.text.mid(l.labelEnd), bold_, theme_.chords);
        break;
    case song::LineKind::Heading:
        draw(0, l.text, bold_, theme_.labels);
        break;
    default:
        // Lyrics and any other kind are drawn in the regular font and ink colour.
        draw(0, l.text, font_, theme_.ink);
        break;
    }
}

void PlayCanvas::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    p.fillRect(rect(), theme_.paper);
    // The baseline uses the regular font's ascent, while row spacing comes from the bold metrics.
    const QFontMetrics m(font_);
    const QRect area = e->rect();
    if (!two_) {
        for (int i = 0; i < static_cast<int>(lines_.size()); ++i) {
            const double top = kMargin + i * lineHeight_ - offset_;
            // Lines outside the exposed rectangle are skipped.
            if (top + lineHeight_ < area.top() || top > area.bottom())
                continue;
            paintLine(p, lines_[static_cast<size_t>(i)], kMargin, static_cast<int>(std::lround(top)) + m.ascent());
        }
        return;
    }
    const int column = columnHeight();
    const int columnWidth = static_cast<int>(widest_) * charWidth_;
    for (int slot = 0; slot < 2; ++slot) {
        // The right slot starts one column width plus the gap after the left slot.
        const int x = kMargin + slot * (columnWidth + kColumnGap);
        p.save();
        // The clip is one column high from the top margin and reaches half a gap on each side, so
        // strips scrolling in from above or below stay inside their slot.
        p.setClipRect(QRect(x - kColumnGap / 2, kMargin, columnWidth + kColumnGap, column));
        const double position = slotPosition(slot);
        // Each slot shows every second column: slot 0 shows 0, 2, 4, and slot 1 shows 1, 3, 5.
        for (int j = slot; j < static_cast<int>(columns_.size()); j += 2) {
            const double stripTop = kMargin + (j / 2) * double(column) - position;
            // Strips wholly above or below the widget are skipped.
            if (stripTop + column < 0 || stripTop > height())
                continue;
            const song::ColumnRange& c = columns_[static_cast<size_t>(j)];
            for (std::size_t i = c.begin; i < c.end; ++i) {
                const double top = stripTop + double(i - c.begin) * lineHeight_;
                if (top + lineHeight_ < area.top() || top > area.bottom())
                    continue;
                paintLine(p, lines_[i], x, static_cast<int>(std::lround(top)) + m.ascent());
            }
        }
        p.restore();
    }
}

void PlayCanvas::wheelEvent(QWheelEvent* e)
{
    if (e->modifiers() & Qt::ControlModifier) {
        // With Ctrl held, only the sign of the turn reaches onZoom, and nothing scrolls.
        if (onZoom && e->angleDelta().y() != 0)
            onZoom(e->angleDelta().y() > 0 ? 1 : -1);
        return;
    }
    handScrolled();
    // 120 units is one notch, which scrolls three lines; e.g. one notch up with 20-pixel lines
    // lowers the offset by 60.
    setOffset(offset_ - e->angleDelta().y() / 120.0 * 3 * lineHeight_);
}

void PlayCanvas::mousePressEvent(QMouseEvent* e)
{
    dragFrom_ = e->position().y();
    dragOffset_ = offset_;
    dragging_ = true;
    // A press alone counts as scrolling by hand.
    handScrolled();
}

void PlayCanvas::mouseMoveEvent(QMouseEvent* e)
{
    if (!dragging_)
        return;
    handScrolled();
    // The content follows the pointer from where the drag started; e.g. moving down 30 pixels
    // lowers the offset by 30.
    setOffset(dragOffset_ - (e->position().y() - dragFrom_));
}

void PlayCanvas::handScrolled()
{
    if (onHandScroll)
        onHandScroll();
}

DiagramStrip::DiagramStrip(QWidget* parent) : QWidget(parent), theme_(kPlayLight)
{
    setObjectName(QStringLiteral("Diagrams"));
    // The extra 12 pixels leave room around diagrams painted from y = 6.
    setFixedHeight(kDiagramHeight + 12);
}

void DiagramStrip::setChords(QStringList names, std::vector<std::optional<chords::Shape>> shapes)
{
    // Names and shapes pair by index; painting indexes shapes_ by each name's position.
    names_ = std::move(names);
    shapes_ = std::move(shapes);
    update();
}

void DiagramStrip::setTheme(const PlayTheme& t)
{
    theme_ = t;
    update();
}

void DiagramStrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), theme_.paper);
    if (names_.isEmpty())
        return;
    // Smaller diagrams when they would not fit side by side.
    const qreal spacing = 10;
    QSizeF size = paint::DiagramSize(kDiagramHeight);
    // E.g. five diagrams 80 wide with spacing 10 need 5 × 90 + 10 = 460; in a 368-pixel strip the
    // height becomes 110 × 368 / 460 = 88, never below 55.
    const qreal needed = names_.size() * (size.width() + spacing) + spacing;
    if (needed > width())
        size = paint::DiagramSize(std::max<qreal>(kDiagramHeight * 0.5, kDiagramHeight * width() / needed));
    qreal x = spacing;
    // Each diagram starts one diagram width plus spacing after the previous one.
    for (int i = 0; i < names_.size(); ++i, x += size.width() + spacing)
        paint::PaintChordDiagram(p, QRectF(QPointF(x, 6), size), names_[i], shapes_[static_cast<size_t>(i)],
                                 paint::DiagramColours{theme_.ink, theme_.paper});
}

} // namespace ui
