#include "ui/play/play_window.h"

#include "chords/shapes.h"
#include "paint/chord_diagram.h"
#include "song/analysed.h"
#include "song/capo.h"
#include "song/columns.h"
#include "song/transpose.h"
#include "store/catalogue.h"
#include "ui/common/cp1251.h"
#include "ui/common/main_list.h"
#include "ui/common/menu_command.h"
#include "ui/common/prompts.h"
#include "ui/common/window_menus.h"
#include "ui/sets/set_commands.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QHBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

constexpr int kMargin = 16;
constexpr int kColumnGap = 48;
constexpr int kTickMs = 16;
constexpr int kHandPauseMs = 1500;   // auto-scroll waits this long after the user scrolls by hand
constexpr double kLinesPerMinutePerStep = 5.0;
constexpr int kDiagramHeight = 110;

struct Theme {
    QColor paper, ink, chords, labels;
};
const Theme kLight{QColor(0xFF, 0xFF, 0xFF), QColor(0x10, 0x10, 0x10), QColor(0x1F, 0x4F, 0xB0), QColor(0x8A, 0x4B, 0x00)};
const Theme kDark{QColor(0x1C, 0x1C, 0x1E), QColor(0xE8, 0xE8, 0xE8), QColor(0xFF, 0xB4, 0x54), QColor(0x7F, 0xC8, 0xA9)};

// "+2", "−1" (a true minus: screen text, not song text).
QString signedNumber(int n)
{
    return (n > 0 ? QStringLiteral("+") : n < 0 ? QString(QChar(0x2212)) : QString()) + QString::number(std::abs(n));
}

} // namespace

// The song's lines painted large: chord rows bold in their colour, section labels apart, in one or two
// columns, scrolled smoothly by a fractional offset.
class PlayCanvas : public QWidget {
public:
    struct Line {
        QString text;
        song::LineKind kind = song::LineKind::Lyrics;
        int labelEnd = 0;
    };

    explicit PlayCanvas(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("Canvas"));
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    std::function<void()> onHandScroll;
    std::function<void(int)> onZoom;
    std::function<void()> onOffset;

    void setLines(std::vector<Line> lines, std::size_t columnBreak)
    {
        lines_ = std::move(lines);
        break_ = columnBreak;
        widest_ = 0;
        for (const Line& l : lines_)
            widest_ = std::max<int>(widest_, static_cast<int>(l.text.size()));
        relayout();
    }
    void setTextFont(const QFont& f)
    {
        font_ = f;
        bold_ = f;
        bold_.setBold(true);
        relayout();
    }
    void setTheme(const Theme& t)
    {
        theme_ = t;
        update();
    }

    bool twoColumns() const { return two_; }
    int lineHeight() const { return lineHeight_; }
    double offset() const { return offset_; }
    double end() const { return std::max(0.0, double(contentHeight() - height())); }
    void setOffset(double y)
    {
        const double clamped = std::clamp(y, 0.0, end());
        if (clamped == offset_)
            return;
        offset_ = clamped;
        update();
        if (onOffset)
            onOffset();
    }
    QStringList shownLines() const
    {
        QStringList out;
        for (const Line& l : lines_)
            out << l.text;
        return out;
    }

protected:
    void resizeEvent(QResizeEvent*) override { relayout(); }

    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(this);
        p.fillRect(rect(), theme_.paper);
        const int first = two_ ? static_cast<int>(break_) : static_cast<int>(lines_.size());
        paintColumn(p, 0, first, kMargin, e->rect());
        if (two_)
            paintColumn(p, first, static_cast<int>(lines_.size()), kMargin + widest_ * charWidth_ + kColumnGap, e->rect());
    }

    void wheelEvent(QWheelEvent* e) override
    {
        if (e->modifiers() & Qt::ControlModifier) {
            if (onZoom && e->angleDelta().y() != 0)
                onZoom(e->angleDelta().y() > 0 ? 1 : -1);
            return;
        }
        handScrolled();
        setOffset(offset_ - e->angleDelta().y() / 120.0 * 3 * lineHeight_);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        dragFrom_ = e->position().y();
        dragOffset_ = offset_;
        dragging_ = true;
        handScrolled();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!dragging_)
            return;
        handScrolled();
        setOffset(dragOffset_ - (e->position().y() - dragFrom_));
    }
    void mouseReleaseEvent(QMouseEvent*) override { dragging_ = false; }

private:
    int contentHeight() const
    {
        const int first = two_ ? static_cast<int>(break_) : static_cast<int>(lines_.size());
        const int rows = std::max(first, static_cast<int>(lines_.size()) - first);
        return rows * lineHeight_ + 2 * kMargin;
    }
    void relayout()
    {
        const QFontMetrics m(bold_);
        lineHeight_ = m.lineSpacing();
        charWidth_ = std::max(1, m.horizontalAdvance(QLatin1Char('M')));
        two_ = song::TwoColumns(widest_ * charWidth_, kColumnGap, width() - 2 * kMargin) && lines_.size() > 1 && break_ > 0;
        offset_ = std::clamp(offset_, 0.0, end());
        update();
        if (onOffset)
            onOffset(); // the scroll bar's range follows the new height
    }
    void handScrolled()
    {
        if (onHandScroll)
            onHandScroll();
    }
    void paintColumn(QPainter& p, int from, int to, int x, const QRect& area)
    {
        const QFontMetrics m(font_);
        for (int i = from; i < to; ++i) {
            const double top = kMargin + (i - from) * lineHeight_ - offset_;
            if (top + lineHeight_ < area.top() || top > area.bottom())
                continue;
            const Line& l = lines_[static_cast<size_t>(i)];
            const int baseline = static_cast<int>(std::lround(top)) + m.ascent();
            auto draw = [&](int column, const QString& text, const QFont& f, const QColor& c) {
                p.setFont(f);
                p.setPen(c);
                p.drawText(x + column * charWidth_, baseline, text);
            };
            switch (l.kind) {
            case song::LineKind::Chords:
                draw(0, l.text, bold_, theme_.chords);
                break;
            case song::LineKind::LabelledChords:
                draw(0, l.text.left(l.labelEnd), bold_, theme_.labels);
                draw(l.labelEnd, l.text.mid(l.labelEnd), bold_, theme_.chords);
                break;
            case song::LineKind::Heading:
                draw(0, l.text, bold_, theme_.labels);
                break;
            default:
                draw(0, l.text, font_, theme_.ink);
                break;
            }
        }
    }

    std::vector<Line> lines_;
    std::size_t break_ = 0;
    int widest_ = 0;
    QFont font_;
    QFont bold_;
    Theme theme_ = kLight;
    int lineHeight_ = 20;
    int charWidth_ = 10;
    bool two_ = false;
    double offset_ = 0;
    double dragFrom_ = 0;
    double dragOffset_ = 0;
    bool dragging_ = false;
};

// The song's chords as diagrams in a row along the bottom, in the order they first appear.
class DiagramStrip : public QWidget {
public:
    explicit DiagramStrip(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("Diagrams"));
        setFixedHeight(kDiagramHeight + 12);
    }
    void setChords(QStringList names, std::vector<std::optional<chords::Shape>> shapes)
    {
        names_ = std::move(names);
        shapes_ = std::move(shapes);
        update();
    }
    void setTheme(const Theme& t)
    {
        theme_ = t;
        update();
    }
    const QStringList& names() const { return names_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), theme_.paper);
        if (names_.isEmpty())
            return;
        // Smaller diagrams when they would not fit side by side.
        const qreal spacing = 10;
        QSizeF size = paint::DiagramSize(kDiagramHeight);
        const qreal needed = names_.size() * (size.width() + spacing) + spacing;
        if (needed > width())
            size = paint::DiagramSize(std::max<qreal>(kDiagramHeight * 0.5, kDiagramHeight * width() / needed));
        qreal x = spacing;
        for (int i = 0; i < names_.size(); ++i, x += size.width() + spacing)
            paint::PaintChordDiagram(p, QRectF(QPointF(x, 6), size), names_[i], shapes_[static_cast<size_t>(i)],
                                     paint::DiagramColours{theme_.ink, theme_.paper});
    }

private:
    QStringList names_;
    std::vector<std::optional<chords::Shape>> shapes_;
    Theme theme_ = kLight;
};

TPlayForm::TPlayForm(store::Catalogue& catalogue, Prompts& prompts, const MainList& list, QWidget* parent)
    : QDialog(parent), catalogue_(catalogue), prompts_(prompts), list_(list)
{
    setObjectName(QStringLiteral("FormPlay"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    buildWindow();
    timer_ = new QTimer(this);
    timer_->setInterval(kTickMs);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, [this] { tick(); });
    resize(900, 680);
}

TPlayForm::~TPlayForm() = default;

void TPlayForm::buildWindow()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const WindowMenus menus(this, layout, prompts_);
    MainMenu1 = menus.bar();
    auto menu = [&menus](const char* name, const QString& caption) { return menus.menu(name, caption); };
    auto item = [&menus](QMenu* m, const char* name, const QString& caption, const QKeySequence& key,
                         std::function<void()> run) { return menus.item(m, name, caption, key, std::move(run)); };
    QMenu* songMenu = menu("PlaySong1", QStringLiteral("Песня"));
    PrevSong1 = item(songMenu, "PrevSong1", QStringLiteral("Предыдущая песня"), QKeySequence(Qt::CTRL | Qt::Key_PageUp),
                     [this] { otherSong(-1); });
    NextSong1 = item(songMenu, "NextSong1", QStringLiteral("Следующая песня"), QKeySequence(Qt::CTRL | Qt::Key_PageDown),
                     [this] { otherSong(1); });
    songMenu->addSeparator();
    Close1 = item(songMenu, "Close1", QStringLiteral("Закрыть"), QKeySequence(Qt::Key_Escape), [this] { reject(); });
    songMenu->addSeparator();
    AddSongToSetItems(prompts_, catalogue_.Sets(), songMenu, this, [this] { return store::SetSong{group_, FromQ(title_)}; });

    QMenu* chordsMenu = menu("PlayChords1", QStringLiteral("Аккорды"));
    Up1 = item(chordsMenu, "Up1", QStringLiteral("Выше на полтона"), QKeySequence(Qt::CTRL | Qt::Key_Up),
               [this] { setShift((state_.shift + 1) % 12); });
    Down1 = item(chordsMenu, "Down1", QStringLiteral("Ниже на полтона"), QKeySequence(Qt::CTRL | Qt::Key_Down),
                 [this] { setShift((state_.shift - 1) % 12); });
    Original1 = item(chordsMenu, "Original1", QStringLiteral("Исходная тональность"), QKeySequence(Qt::CTRL | Qt::Key_0),
                     [this] { setShift(0); });
    chordsMenu->addSeparator();
    CapoUp1 = item(chordsMenu, "CapoUp1", QStringLiteral("Каподастр выше"), QKeySequence(Qt::ALT | Qt::Key_Up),
                   [this] { setCapo(state_.capo + 1); });
    CapoDown1 = item(chordsMenu, "CapoDown1", QStringLiteral("Каподастр ниже"), QKeySequence(Qt::ALT | Qt::Key_Down),
                     [this] { setCapo(state_.capo - 1); });
    CapoChoose1 = item(chordsMenu, "CapoChoose1", QStringLiteral("Подобрать каподастр"), {},
                       [this] { setCapo(song::EasiestCapo(text_, state_.shift)); });
    chordsMenu->addSeparator();
    Diagrams1 = item(chordsMenu, "Diagrams1", QStringLiteral("Аппликатуры"), QKeySequence(Qt::Key_D),
                     [this] { diagrams_->setVisible(Diagrams1->isChecked()); });
    Diagrams1->setCheckable(true);
    Diagrams1->setChecked(true);

    QMenu* scrollMenu = menu("PlayScroll1", QStringLiteral("Прокрутка"));
    Scroll1 = item(scrollMenu, "Scroll1", QStringLiteral("Пуск / пауза"), QKeySequence(Qt::Key_Space),
                   [this] { toggleScrolling(); });
    Faster1 = item(scrollMenu, "Faster1", QStringLiteral("Быстрее"), QKeySequence(Qt::SHIFT | Qt::Key_Up),
                   [this] { setSpeed(state_.speed + 1); });
    Slower1 = item(scrollMenu, "Slower1", QStringLiteral("Медленнее"), QKeySequence(Qt::SHIFT | Qt::Key_Down),
                   [this] { setSpeed(state_.speed - 1); });
    scrollMenu->addSeparator();
    PageDown1 = item(scrollMenu, "PageDown1", QStringLiteral("Экран вниз"), QKeySequence(Qt::Key_PageDown),
                     [this] { page(1); });
    PageUp1 = item(scrollMenu, "PageUp1", QStringLiteral("Экран вверх"), QKeySequence(Qt::Key_PageUp),
                   [this] { page(-1); });

    QMenu* viewMenu = menu("PlayView1", QStringLiteral("Вид"));
    Larger1 = item(viewMenu, "Larger1", QStringLiteral("Крупнее"), QKeySequence(Qt::Key_Plus),
                   [this] { setFontSize(state_.fontSize + 1); });
    Larger1->setShortcuts({QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal)});
    Smaller1 = item(viewMenu, "Smaller1", QStringLiteral("Мельче"), QKeySequence(Qt::Key_Minus),
                    [this] { setFontSize(state_.fontSize - 1); });
    viewMenu->addSeparator();
    FullScreen1 = item(viewMenu, "FullScreen1", QStringLiteral("Во весь экран"), QKeySequence(Qt::Key_F11),
                       [this] { toggleFullScreen(); });
    FullScreen1->setCheckable(true);
    Dark1 = item(viewMenu, "Dark1", QStringLiteral("Тёмная тема"), QKeySequence(Qt::Key_F9), [this] { applyTheme(); });
    Dark1->setCheckable(true);

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    canvas_ = new PlayCanvas(this);
    Canvas = canvas_;
    ScrollBar1 = new QScrollBar(Qt::Vertical, this);
    ScrollBar1->setObjectName(QStringLiteral("ScrollBar1"));
    ScrollBar1->setFocusPolicy(Qt::NoFocus);
    middle->addWidget(canvas_, 1);
    middle->addWidget(ScrollBar1);
    layout->addLayout(middle, 1);
    diagrams_ = new DiagramStrip(this);
    Diagrams = diagrams_;
    layout->addWidget(diagrams_);
    StatusLine = new QLabel(this);
    StatusLine->setObjectName(QStringLiteral("StatusLine"));
    StatusLine->setContentsMargins(8, 3, 8, 3);
    StatusLine->setTextFormat(Qt::PlainText);
    layout->addWidget(StatusLine);

    canvas_->onHandScroll = [this] { handPausedUntil_ = kHandPauseMs; };
    canvas_->onZoom = [this](int step) { setFontSize(state_.fontSize + step); };
    canvas_->onOffset = [this] {
        const QSignalBlocker quiet(ScrollBar1);
        ScrollBar1->setRange(0, static_cast<int>(std::ceil(canvas_->end())));
        ScrollBar1->setPageStep(std::max(1, canvas_->height()));
        ScrollBar1->setValue(static_cast<int>(std::lround(canvas_->offset())));
    };
    connect(ScrollBar1, &QScrollBar::valueChanged, this, [this](int v) {
        canvas_->onHandScroll();
        canvas_->setOffset(v);
    });
    applyTheme();
}

void TPlayForm::OpenSong(const QStringList& titles, const QString& title, const std::optional<std::string>& text,
                         std::optional<int> shift)
{
    set_.clear();
    titles_ = titles;
    openSong(list_.ListedGroup(), title, text ? *text : storedText(title).value_or(std::string()), shift);
}

void TPlayForm::OpenSet(const std::vector<store::SetSong>& songs, size_t at)
{
    titles_.clear();
    set_ = songs;
    setAt_ = std::min(at, set_.size() - 1);
    openSetSong();
}

int TPlayForm::PlaySet(const std::vector<store::SetSong>& songs, size_t at)
{
    if (songs.empty())
        return QDialog::Rejected;
    OpenSet(songs, at);
    return exec();
}

void TPlayForm::openSetSong()
{
    const store::SetSong& song = set_[setAt_];
    // Read without moving the songs table, from every record: a set's songs come from any group.
    store::TClientDataSet& songs = catalogue_.ClientDataSet2;
    const int groupField = songs.FindField("Groop");
    const int titleField = songs.FindField("Soong");
    const int textField = songs.FindField("Text");
    std::string text;
    for (int i = 0; groupField >= 0 && titleField >= 0 && textField >= 0 && i < songs.AllRecordCount(); ++i) {
        const std::vector<std::string>& values = songs.AllRecordValues(i);
        if (values[static_cast<size_t>(groupField)] == song.group && values[static_cast<size_t>(titleField)] == song.title) {
            text = values[static_cast<size_t>(textField)];
            break;
        }
    }
    openSong(song.group, ToQ(song.title), text, {});
}

void TPlayForm::openSong(const std::string& group, const QString& title, const std::string& text, std::optional<int> shift)
{
    store::PlaySettings& settings = catalogue_.Play();
    if (settings.TakeDamageReport())
        prompts_.Error(this, QStringLiteral("Файл настроек исполнения \"") + QString::fromStdString(settings.Path())
                                         + QStringLiteral("\" повреждён и оставлен как есть; настройки песен не сохраняются.\n")
                                         + QString::fromStdString(settings.Damage()));
    title_ = title;
    group_ = group;
    text_ = text;
    state_ = settings.Find(group_, FromQ(title)).value_or(store::PlayState());
    if (shift)
        state_.shift = *shift % 12;
    scrolling_ = false;
    timer_->stop();
    setWindowTitle(QStringLiteral("Исполнение: ") + title);
    if (!set_.empty()) {
        PrevSong1->setEnabled(setAt_ > 0);
        NextSong1->setEnabled(setAt_ + 1 < set_.size());
    } else {
        PrevSong1->setEnabled(titles_.indexOf(title_) > 0);
        NextSong1->setEnabled(titles_.indexOf(title_) >= 0 && titles_.indexOf(title_) + 1 < titles_.size());
    }
    catalogue_.Sets().Opened({group_, FromQ(title_)});
    setFontSize(state_.fontSize);
    refresh();
    canvas_->setOffset(0);
}

int TPlayForm::ShowSong(const QStringList& titles, const QString& title, const std::optional<std::string>& text,
                        std::optional<int> shift)
{
    OpenSong(titles, title, text, shift);
    return exec();
}

std::optional<std::string> TPlayForm::storedText(const QString& title) const
{
    // Read without moving the songs table: the text window under the view keeps its record.
    store::TClientDataSet& songs = catalogue_.ClientDataSet2;
    const int titleField = songs.FindField("Soong");
    const int textField = songs.FindField("Text");
    if (titleField < 0 || textField < 0)
        return std::nullopt;
    const std::string wanted = FromQ(title);
    const int count = songs.RecordCount();
    for (int i = 0; i < count; ++i) {
        const std::vector<std::string>& values = songs.ShownRecordValues(i);
        if (values[static_cast<size_t>(titleField)] == wanted)
            return values[static_cast<size_t>(textField)];
    }
    return std::nullopt;
}

void TPlayForm::showEvent(QShowEvent* event)
{
    if (!shownOnce_) {
        shownOnce_ = true;
        if (QScreen* s = QGuiApplication::primaryScreen())
            move(s->availableGeometry().center() - rect().center());
    } else if (normalGeometry_.isValid()) {
        setGeometry(normalGeometry_);
    }
    QDialog::showEvent(event);
    canvas_->setFocus();
}

void TPlayForm::done(int result)
{
    keepState();
    timer_->stop();
    scrolling_ = false;
    if (isFullScreen()) {
        showNormal();
        FullScreen1->setChecked(false);
    }
    normalGeometry_ = geometry();
    QDialog::done(result);
}

void TPlayForm::keepState() { catalogue_.Play().Set(group_, FromQ(title_), state_); }

void TPlayForm::setShift(int shift)
{
    state_.shift = shift;
    refresh();
}

void TPlayForm::setCapo(int capo)
{
    state_.capo = std::clamp(capo, 0, song::kMaxCapo);
    refresh();
}

void TPlayForm::setFontSize(int points)
{
    state_.fontSize = std::clamp(points, store::kMinPlayFont, store::kMaxPlayFont);
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::Monospace);
    f.setPointSize(state_.fontSize);
    canvas_->setTextFont(f);
    updateStatus();
}

void TPlayForm::setSpeed(int speed)
{
    state_.speed = std::clamp(speed, store::kMinSpeed, store::kMaxSpeed);
    updateStatus();
}

void TPlayForm::toggleScrolling()
{
    scrolling_ = !scrolling_;
    if (scrolling_) {
        if (canvas_->offset() >= canvas_->end())
            canvas_->setOffset(0); // from the end, a new start
        handPausedUntil_ = 0;
        clock_.restart();
        timer_->start();
    } else {
        timer_->stop();
    }
    updateStatus();
}

void TPlayForm::tick()
{
    const double ms = static_cast<double>(clock_.restart());
    if (handPausedUntil_ > 0) {
        handPausedUntil_ -= ms;
        return;
    }
    ScrollStep(ms);
}

void TPlayForm::ScrollStep(double ms)
{
    const double pixelsPerSecond = state_.speed * kLinesPerMinutePerStep * canvas_->lineHeight() / 60.0;
    canvas_->setOffset(canvas_->offset() + pixelsPerSecond * ms / 1000.0);
    if (scrolling_ && canvas_->offset() >= canvas_->end()) {
        scrolling_ = false;
        timer_->stop();
        updateStatus();
    }
}

void TPlayForm::page(int direction)
{
    canvas_->setOffset(canvas_->offset() + direction * std::max(canvas_->lineHeight(), canvas_->height() - canvas_->lineHeight()));
}

void TPlayForm::otherSong(int direction)
{
    if (!set_.empty()) {
        const size_t at = setAt_ + static_cast<size_t>(direction);
        if ((direction < 0 && setAt_ == 0) || at >= set_.size())
            return;
        keepState();
        const bool wasScrolling = scrolling_;
        setAt_ = at;
        openSetSong();
        if (wasScrolling)
            toggleScrolling();
        return;
    }
    const int at = titles_.indexOf(title_) + direction;
    if (titles_.indexOf(title_) < 0 || at < 0 || at >= titles_.size())
        return;
    keepState();
    const bool wasScrolling = scrolling_;
    OpenSong(titles_, titles_[at]);
    if (wasScrolling)
        toggleScrolling();
}

void TPlayForm::toggleFullScreen()
{
    if (isFullScreen()) {
        showNormal();
    } else {
        normalGeometry_ = geometry();
        showFullScreen();
    }
    FullScreen1->setChecked(isFullScreen());
}

bool TPlayForm::DarkTheme() const { return Dark1->isChecked(); }

bool TPlayForm::DiagramsShown() const { return Diagrams1->isChecked(); }

void TPlayForm::applyTheme()
{
    const Theme& t = DarkTheme() ? kDark : kLight;
    canvas_->setTheme(t);
    diagrams_->setTheme(t);
    QPalette pal = StatusLine->palette();
    pal.setColor(QPalette::Window, t.paper);
    pal.setColor(QPalette::WindowText, t.ink);
    StatusLine->setAutoFillBackground(true);
    StatusLine->setPalette(pal);
}

void TPlayForm::refresh()
{
    const std::string shapes = song::ShapesText(text_, state_.shift, state_.capo);
    const song::AnalysedSong analysed = song::Analyse(shapes);
    std::vector<PlayCanvas::Line> lines;
    lines.reserve(analysed.lines.size());
    for (const song::SongLine& l : analysed.lines)
        lines.push_back(PlayCanvas::Line{ToQ(l.body), l.kind, static_cast<int>(l.labelEnd)});
    canvas_->setLines(std::move(lines), song::ColumnBreak(analysed));

    const chords::Notation notation = song::TonalityOf(analysed).notation;
    QStringList names;
    std::vector<std::optional<chords::Shape>> diagrams;
    for (const std::string& name : song::DistinctChords(analysed)) {
        names << ToQ(name);
        diagrams.push_back(chords::ShapeOf(name, notation));
    }
    diagrams_->setChords(names, std::move(diagrams));
    soundingKey_ = ToQ(song::KeyOf(state_.capo == 0 ? shapes : song::ShapesText(text_, state_.shift, 0)));
    shapesKey_ = ToQ(song::KeyOf(shapes));
    updateStatus();
}

void TPlayForm::updateStatus()
{
    QStringList parts;
    parts << ToQ(group_);
    if (state_.shift != 0)
        parts << QStringLiteral("Тон: ") + signedNumber(state_.shift);
    if (state_.capo > 0) {
        if (!soundingKey_.isEmpty())
            parts << QStringLiteral("Звучит: ") + soundingKey_;
        parts << QStringLiteral("Каподастр ") + QString::number(state_.capo);
        if (!shapesKey_.isEmpty())
            parts << QStringLiteral("Аппликатуры: ") + shapesKey_;
    } else if (!soundingKey_.isEmpty()) {
        parts << QStringLiteral("Тональность: ") + soundingKey_;
    }
    parts << QStringLiteral("Прокрутка: ") + QString::number(state_.speed)
                 + (scrolling_ ? QStringLiteral(", идёт") : QString());
    parts << QStringLiteral("Шрифт: ") + QString::number(state_.fontSize);
    StatusLine->setText(parts.join(QStringLiteral(" · ")));
}

QString TPlayForm::StatusText() const { return StatusLine->text(); }

QStringList TPlayForm::ShownLines() const { return canvas_->shownLines(); }

bool TPlayForm::TwoColumnsShown() const { return canvas_->twoColumns(); }

QStringList TPlayForm::DiagramNames() const { return diagrams_->names(); }

double TPlayForm::ScrollPosition() const { return canvas_->offset(); }

double TPlayForm::ScrollEnd() const { return canvas_->end(); }

} // namespace ui
