#include "paint/songbook_pdf.h"

#include "exchange/songbook.h"
#include "paint/chord_diagram.h"
#include "song/codepage.h"
#include "store/datapacket.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>

#include <algorithm>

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

// The cells a diagram takes on the page.
constexpr int kDiagramColumns = 12;
constexpr int kDiagramRows = 8;

// One row of diagrams from `topLeft`, each in its cells.
void paintDiagramRow(QPainter& p, const exchange::SongbookLine& l, QPointF topLeft, qreal cell, qreal line)
{
    const chords::Notation notation = l.germanNotation ? chords::Notation::German : chords::Notation::International;
    QSizeF size = DiagramSize(kDiagramRows * line * 0.92);
    if (size.width() > kDiagramColumns * cell * 0.9)
        size = DiagramSize(kDiagramColumns * cell * 0.9 / size.width() * size.height());
    const QStringList names = fromCp1251(l.text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int i = 0; i < names.size(); ++i) {
        const std::string name = song::Utf8ToCp1251(names[i].toStdString());
        PaintChordDiagram(p, QRectF(topLeft + QPointF(i * kDiagramColumns * cell, 0), size), names[i],
                          chords::ShapeOf(name, notation), DiagramColours{});
    }
}

} // namespace

QByteArray SongbookPdf(const std::string& group, const std::vector<song::Song>& songs, bool diagrams,
                       const std::vector<exchange::Played>& played)
{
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
                            paintDiagramRow(p, l, QPointF(0, y - plainMetrics.ascent()), cell, line);
                        y += line;
                        continue;
                    }
                    p.setFont(l.kind == Kind::Heading || l.kind == Kind::Chords ? bold : plain);
                    p.drawText(QPointF(0, y), fromCp1251(l.text));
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
