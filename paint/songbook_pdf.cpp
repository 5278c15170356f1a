#include "paint/songbook_pdf.h"

#include "exchange/songbook.h"
#include "paint/chord_diagram.h"
#include "song/codepage.h"
#include "store/datapacket.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QTextLayout>
#include <QStringList>

#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace paint {

namespace {

// 1251 bytes as the painter's text.
QString fromCp1251(std::string_view bytes) { return QString::fromStdString(song::Cp1251ToUtf8(bytes)); }

QFont monospaced(int points, bool bold)
{
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

// Lines of the monospaced text drawn as glyphs of the font the painter would choose, without
// laying each line out anew: a line is its characters' glyphs side by side. A line with a
// character the font lacks is drawn as text, so that another font stands in for it.
class MonospacedLines {
public:
    MonospacedLines(const QFont& font, QPaintDevice* device)
    {
        QTextLayout layout(QStringLiteral("M"), font, device);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        if (!runs.isEmpty())
            raw_ = runs.front().rawFont();
    }

    void draw(QPainter& p, QPointF at, const QString& line) const
    {
        if (line.isEmpty())
            return;
        QList<quint32> glyphs = raw_.isValid() ? raw_.glyphIndexesForString(line) : QList<quint32>();
        if (glyphs.isEmpty() || glyphs.contains(0u)) {
            p.drawText(at, line);
            return;
        }
        const QList<QPointF> advances = raw_.advancesForGlyphIndexes(glyphs);
        QList<QPointF> positions(glyphs.size());
        QPointF x;
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            positions[i] = x;
            x += advances[i];
        }
        QGlyphRun run;
        run.setRawFont(raw_);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        p.drawGlyphRun(at, run);
    }

private:
    QRawFont raw_;
};

// The cells a diagram takes on the page.
constexpr int kDiagramColumns = 12;
constexpr int kDiagramRows = 8;

// Each distinct diagram of an export, its shape found and painted once into a picture that every
// use draws again: the PDF holds one image per chord, and a use costs a few bytes.
class Diagrams {
public:
    Diagrams(const QFont& font, QSizeF size) : font_(font), size_(size) {}

    const QImage& Of(const QString& name, chords::Notation notation)
    {
        QString key = name;
        key += notation == chords::Notation::German ? QLatin1Char('G') : QLatin1Char('I');
        const auto it = images_.constFind(key);
        if (it != images_.cend())
            return *it;
        // Twice the page's resolution, so that lines and letters stay sharp when printed or zoomed.
        QImage image((size_ * kOversample).toSize(), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            p.setFont(font_);
            p.scale(kOversample, kOversample);
            const std::string bytes = song::Utf8ToCp1251(name.toStdString());
            PaintChordDiagram(p, QRectF(QPointF(0, 0), size_), name, chords::ShapeOf(bytes, notation), DiagramColours{});
        }
        return *images_.insert(key, image.convertToFormat(QImage::Format_Grayscale8));
    }
    QSizeF Size() const { return size_; }

private:
    static constexpr qreal kOversample = 2;
    QFont font_;
    QSizeF size_;
    QHash<QString, QImage> images_;
};

// The size a diagram takes on the page, in its cells.
QSizeF diagramSize(qreal cell, qreal line)
{
    QSizeF size = DiagramSize(kDiagramRows * line * 0.92);
    if (size.width() > kDiagramColumns * cell * 0.9)
        size = DiagramSize(kDiagramColumns * cell * 0.9 / size.width() * size.height());
    return size;
}

// One row of diagrams from `topLeft`, each in its cells.
void paintDiagramRow(QPainter& p, Diagrams& diagrams, const exchange::SongbookLine& l, QPointF topLeft, qreal cell)
{
    const chords::Notation notation = l.germanNotation ? chords::Notation::German : chords::Notation::International;
    const QStringList names = fromCp1251(l.text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int i = 0; i < names.size(); ++i)
        p.drawImage(QRectF(topLeft + QPointF(i * kDiagramColumns * cell, 0), diagrams.Size()), diagrams.Of(names[i], notation));
}

// Qt's PDF writer takes a large buffer for every page it compresses and frees it again; glibc would
// give that memory back to the system each time and fault it in anew for the next page, which
// costs more than the compression. While a songbook is written, freed memory is kept for reuse
// (the thresholds stay for the process); what is free is given back once it is written.
class FreedMemoryKept {
public:
    FreedMemoryKept()
    {
#if defined(__GLIBC__)
        static const bool set = [] {
            mallopt(M_MMAP_THRESHOLD, 64 << 20);
            mallopt(M_TRIM_THRESHOLD, 256 << 20);
            return true;
        }();
        (void)set;
#endif
    }
    ~FreedMemoryKept()
    {
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
    }
    FreedMemoryKept(const FreedMemoryKept&) = delete;
    FreedMemoryKept& operator=(const FreedMemoryKept&) = delete;
};

} // namespace

QByteArray SongbookPdf(const std::string& group, const std::vector<song::Song>& songs, bool diagrams,
                       const std::vector<exchange::Played>& played)
{
    const FreedMemoryKept kept;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(20, 15, 15, 15), QPageLayout::Millimeter);
        writer.setResolution(300);
        writer.setTitle(fromCp1251(group));
        writer.setCreator(QStringLiteral("Strumbook"));

        const QFont plain = monospaced(10, false);
        const QFont bold = monospaced(10, true);
        QPainter p(&writer);
        p.setFont(plain);
        const QFontMetricsF plainMetrics(plain, &writer);
        const QFontMetricsF boldMetrics(bold, &writer);
        const qreal cell = std::max(plainMetrics.horizontalAdvance(QLatin1Char('M')),
                                    boldMetrics.horizontalAdvance(QLatin1Char('M')));
        const qreal line = std::max(plainMetrics.lineSpacing(), boldMetrics.lineSpacing());
        const QRectF area(QPointF(0, 0), QSizeF(p.viewport().size()));
        // Two rows at the foot hold the page number.
        exchange::PageGeometry geometry;
        geometry.columns = static_cast<int>(area.width() / cell);
        geometry.rows = static_cast<int>(area.height() / line) - 2;
        if (diagrams) {
            geometry.diagramColumns = kDiagramColumns;
            geometry.diagramRows = kDiagramRows;
        }
        const exchange::Songbook book = exchange::LayOutSongbook(group, songs, geometry, played);
        const MonospacedLines plainLines(plain, &writer), boldLines(bold, &writer);
        Diagrams shown(plain, diagramSize(cell, line));
        // Lossless: the diagrams are line drawings, which JPEG would blur.
        p.setRenderHint(QPainter::LosslessImageRendering, true);

        bool first = true;
        for (const exchange::SongbookPage& page : book.pages) {
            if (!first)
                writer.newPage();
            first = false;
            if (page.kind == exchange::SongbookPage::Kind::Title) {
                p.setFont(monospaced(24, true));
                const QString name = page.lines.empty() ? QString() : fromCp1251(page.lines.front().text);
                p.drawText(area.adjusted(0, area.height() / 4, 0, 0), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                           name);
            } else {
                qreal y = plainMetrics.ascent();
                for (const exchange::SongbookLine& l : page.lines) {
                    using Kind = exchange::SongbookLine::Kind;
                    if (l.kind == Kind::Diagrams) {
                        if (!l.text.empty())
                            paintDiagramRow(p, shown, l, QPointF(0, y - plainMetrics.ascent()), cell);
                        y += line;
                        continue;
                    }
                    const bool strong = l.kind == Kind::Heading || l.kind == Kind::Chords;
                    p.setFont(strong ? bold : plain);
                    (strong ? boldLines : plainLines).draw(p, QPointF(0, y), fromCp1251(l.text));
                    y += line;
                }
            }
            p.setFont(plain);
            p.drawText(QRectF(area.left(), area.bottom() - line, area.width(), line), Qt::AlignHCenter | Qt::AlignBottom,
                       QString::number(page.number));
        }
    }
    return bytes;
}

void WriteSongbookPdf(const std::string& path, const std::string& group, const std::vector<song::Song>& songs,
                      bool diagrams, const std::vector<exchange::Played>& played)
{
    const QByteArray pdf = SongbookPdf(group, songs, diagrams, played);
    // A link planted at the name is replaced, never written through.
    store::WriteFileAtomically(path, std::string(pdf.constData(), static_cast<size_t>(pdf.size())),
                               store::LinkAtName::Replace);
}

} // namespace paint
