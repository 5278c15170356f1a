/*
 * Shows one song for playing in a dialog: the text on a PlayCanvas beside a scroll bar, the chord
 * diagrams below it, and a status line with key, capo, place, speed and font. A song opens from a
 * list of titles (OpenSong, ShowSong) or from a set (OpenSet, PlaySet). Both paths end in
 * openSong, which loads the song's stored PlayState, and then refresh, which transposes the
 * analysed text and hands the shapes and chord names to the canvas and the strip. A precise timer
 * drives tick and ScrollStep, which move the canvas offset; moves made by hand go through byHand,
 * so auto-scroll pauses after them. Per-song state is saved by keepState when a song is left or
 * the window closes, and the window's look and place by keepView, which does nothing until the
 * first show.
 */
#include "ui/play/play_window.h"

#include "chords/shapes.h"
#include "paint/songbook_pdf.h"
#include "song/analysed.h"
#include "song/capo.h"
#include "song/record.h"
#include "song/wrap.h"
#include "store/catalogue.h"
#include "store/play_view.h"
#include "ui/common/cp1251.h"
#include "ui/common/main_list.h"
#include "ui/common/menu_command.h"
#include "ui/common/prompts.h"
#include "ui/common/save_file.h"
#include "ui/common/window_menus.h"
#include "ui/maintenance/window_parts.h"
#include "ui/play/play_canvas.h"
#include "ui/sets/set_commands.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QHBoxLayout>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// About 60 ticks a second; tick measures the real time between ticks with clock_, so a late tick
// still moves the song by the right distance.
constexpr int kTickMs = 16;
constexpr int kHandPauseMs = 1500;   // auto-scroll waits this long after the user scrolls by hand
// The scroll speed is in steps of 5 lines a minute: speed 4 is 20 lines a minute.
constexpr double kLinesPerMinutePerStep = 5.0;

// "+2", "−1" (a true minus: screen text, not song text).
QString signedNumber(int n)
{
    // Worked values: 2 gives "+2", -1 gives U+2212 followed by "1", and 0 gives "0" with no sign.
    return (n > 0 ? QStringLiteral("+") : n < 0 ? QString(QChar(0x2212)) : QString()) + QString::number(std::abs(n));
}

} // namespace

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
    // Only toggleScrolling starts the timer; openSong, ScrollStep and done stop it.
    connect(timer_, &QTimer::timeout, this, [this] { tick(); });
    // This default size holds only until showEvent applies the kept or screen-based geometry on
    // the first show.
    resize(900, 680);
}

TPlayForm::~TPlayForm() = default;

void TPlayForm::buildWindow()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The menu bar is added to the top of this layout here, before the canvas, diagram strip and
    // status line that are added below it.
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
    // The lambda runs when an item is chosen, so it adds whichever song is open at that moment,
    // not the one open when the menu was built.
    AddSongToSetItems(prompts_, catalogue_.Sets(), songMenu, this, [this] { return store::SetSong{group_, FromQ(title_)}; });
    songMenu->addSeparator();
    SongPdf1 = item(songMenu, "SongPdf1", QStringLiteral("Песенник PDF…"), {}, [this] { savePdf(); });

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
                       [this] { chooseCapo(); });
    chordsMenu->addSeparator();
    Diagrams1 = item(chordsMenu, "Diagrams1", QStringLiteral("Аппликатуры"), QKeySequence(Qt::Key_D),
                     [this] {
                         // keepView records the diagram choice at once, so it persists even if the
                         // window is never closed normally.
                         diagrams_->setVisible(Diagrams1->isChecked());
                         keepView();
                     });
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
                     [this] { byHand([this] { page(1); }); });
    PageUp1 = item(scrollMenu, "PageUp1", QStringLiteral("Экран вверх"), QKeySequence(Qt::Key_PageUp),
                   [this] { byHand([this] { page(-1); }); });

    QMenu* viewMenu = menu("PlayView1", QStringLiteral("Вид"));
    Larger1 = item(viewMenu, "Larger1", QStringLiteral("Крупнее"), QKeySequence(Qt::Key_Plus),
                   [this] { setFontSize(state_.fontSize + 1); });
    // Both keys so that zooming in works without Shift on keyboards where + shares the = key.
    Larger1->setShortcuts({QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal)});
    Smaller1 = item(viewMenu, "Smaller1", QStringLiteral("Мельче"), QKeySequence(Qt::Key_Minus),
                    [this] { setFontSize(state_.fontSize - 1); });
    viewMenu->addSeparator();
    FullScreen1 = item(viewMenu, "FullScreen1", QStringLiteral("Во весь экран"), QKeySequence(Qt::Key_F11),
                       [this] { toggleFullScreen(); });
    FullScreen1->setCheckable(true);
    // The checked state has already toggled when this runs, so applyTheme reads the new choice
    // through DarkTheme.
    Dark1 = item(viewMenu, "Dark1", QStringLiteral("Тёмная тема"), QKeySequence(Qt::Key_F9), [this] {
        applyTheme();
        keepView();
    });
    Dark1->setCheckable(true);
    viewMenu->addSeparator();
    Wrap1 = item(viewMenu, "Wrap1", QStringLiteral("Переносить строки"), {}, [this] {
        canvas_->setWrap(Wrap1->isChecked());
        keepView();
    });
    Wrap1->setCheckable(true);
    Wrap1->setChecked(true);
    FitWidth1 = item(viewMenu, "FitWidth1", QStringLiteral("Вписать по ширине"), QKeySequence(Qt::Key_W),
                     [this] { fitWidth(); });

    // Page-turner pedals and the keyboard: they move the song by hand, as the wheel does.
    const struct {
        QKeySequence key;
        std::function<void()> move;
    } moves[] = {
        {QKeySequence(Qt::Key_Down), [this] { canvas_->setOffset(canvas_->offset() + 3 * canvas_->lineHeight()); }},
        {QKeySequence(Qt::Key_Up), [this] { canvas_->setOffset(canvas_->offset() - 3 * canvas_->lineHeight()); }},
        {QKeySequence(Qt::Key_Right), [this] { page(1); }},
        {QKeySequence(Qt::Key_Left), [this] { page(-1); }},
        {QKeySequence(Qt::Key_Home), [this] { canvas_->setOffset(0); }},
        {QKeySequence(Qt::Key_End), [this] { canvas_->setOffset(canvas_->end()); }},
    };
    // Each key gets its own window-level action, and every move goes through byHand so that
    // auto-scroll waits kHandPauseMs after it.
    for (const auto& m : moves) {
        auto* a = new QAction(this);
        a->setShortcut(m.key);
        // The std::function is captured by value because moves is a local array that ends with
        // buildWindow.
        connect(a, &QAction::triggered, this, [this, move = m.move] { byHand(move); });
        addAction(a);
    }

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    canvas_ = new PlayCanvas(this);
    Canvas = canvas_;
    ScrollBar1 = new QScrollBar(Qt::Vertical, this);
    ScrollBar1->setObjectName(QStringLiteral("ScrollBar1"));
    // No focus, so keyboard shortcuts stay with the canvas and the window instead of moving the
    // scroll bar.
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
    StatusLine->setAutoFillBackground(true);
    layout->addWidget(StatusLine);

    // The pause is a countdown in milliseconds; tick subtracts the elapsed time from it.
    canvas_->onHandScroll = [this] { handPausedUntil_ = kHandPauseMs; };
    canvas_->onZoom = [this](int step) { setFontSize(state_.fontSize + step); };
    canvas_->onOffset = [this] {
        // Blocking the scroll bar's signals keeps setValue from firing valueChanged, which would
        // call back into setOffset and count this as a hand scroll.
        const QSignalBlocker quiet(ScrollBar1);
        // The bar's range is the canvas offset rounded up: an end of 1234.4 px gives 0..1235, and
        // the page step is one canvas height.
        ScrollBar1->setRange(0, static_cast<int>(std::ceil(canvas_->end())));
        ScrollBar1->setPageStep(std::max(1, canvas_->height()));
        ScrollBar1->setValue(static_cast<int>(std::lround(canvas_->offset())));
        tellPlace();
    };
    // Any value change that reaches here comes from the user, because programmatic updates are
    // blocked above, so it pauses auto-scroll before moving.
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
    // Text given by the caller takes precedence; otherwise it is looked up by title among the
    // shown records, and a song not found opens empty.
    openSong(list_.ListedGroup(), title, text ? *text : storedText(title).value_or(std::string()), shift);
}

void TPlayForm::OpenSet(const std::vector<store::SetSong>& songs, size_t at)
{
    titles_.clear();
    set_ = songs;
    // A start index beyond the end is clamped to the last song of the set.
    setAt_ = std::min(at, set_.size() - 1);
    openSetSong();
}

int TPlayForm::PlaySet(const std::vector<store::SetSong>& songs, size_t at)
{
    // An empty set opens nothing and reports a rejected dialog without showing it.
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
    // If any of the three fields is missing, the loop never runs and the song opens with empty
    // text.
    for (int i = 0; groupField >= 0 && titleField >= 0 && textField >= 0 && i < songs.AllRecordCount(); ++i) {
        const std::vector<std::string>& values = songs.AllRecordValues(i);
        if (values[static_cast<size_t>(groupField)] == song.group && values[static_cast<size_t>(titleField)] == song.title) {
            text = values[static_cast<size_t>(textField)];
            break;
        }
    }
    // A set song opens with its own stored shift, so no shift override is passed.
    openSong(song.group, ToQ(song.title), text, {});
}

void TPlayForm::openSong(const std::string& group, const QString& title, const std::string& text, std::optional<int> shift)
{
    store::PlaySettings& settings = catalogue_.Play();
    // The report is taken, so it is shown once rather than at every song.
    if (settings.TakeDamageReport())
        prompts_.Error(this, QStringLiteral("Файл настроек исполнения \"") + QString::fromStdString(settings.Path())
                                         + QStringLiteral("\" повреждён и оставлен как есть; настройки песен не сохраняются.\n")
                                         + QString::fromStdString(settings.Damage()));
    title_ = title;
    group_ = group;
    text_ = song::HeldSong(text);
    state_ = settings.Find(group_, FromQ(title)).value_or(store::PlayState());
    // The text window's shift stands in only when the player moved the key there this time.
    if (shift && *shift % 12 != 0)
        state_.shift = *shift % 12;
    // A new song always starts paused at the top; otherSong restarts scrolling itself when it was
    // running.
    scrolling_ = false;
    timer_->stop();
    setWindowTitle(QStringLiteral("Исполнение: ") + title);
    if (!set_.empty()) {
        PrevSong1->setEnabled(setAt_ > 0);
        // In a set, the Previous and Next items are enabled by position; in a list, by the title's
        // index, both off when the title is not in the list.
        NextSong1->setEnabled(setAt_ + 1 < set_.size());
    } else {
        PrevSong1->setEnabled(titles_.indexOf(title_) > 0);
        NextSong1->setEnabled(titles_.indexOf(title_) >= 0 && titles_.indexOf(title_) + 1 < titles_.size());
    }
    catalogue_.Sets().Opened({group_, FromQ(title_)});
    // The font is set before refresh so that the song is laid out once, in the stored size, before
    // the offset is reset.
    setFontSize(state_.fontSize);
    refresh();
    // The offset resets after refresh, since the new layout may be shorter than the old offset.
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
    // Only the records currently shown are searched, and only by title, unlike openSetSong, which
    // searches every record by group and title.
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
    // As it was left at the last opening, in this run or an earlier one.
    store::PlayView& kept = catalogue_.View();
    if (kept.TakeDamageReport())
        prompts_.Error(this, QStringLiteral("Файл вида окна исполнения \"") + QString::fromStdString(kept.Path())
                                         + QStringLiteral("\" повреждён и оставлен как есть; вид окна не сохраняется.\n")
                                         + QString::fromStdString(kept.Damage()));
    const store::PlayViewState view = kept.Get();
    // Only the first show applies the kept view; later shows put back the windowed geometry saved
    // by done.
    if (!shownOnce_) {
        shownOnce_ = true;
        Dark1->setChecked(view.dark);
        applyTheme();
        Diagrams1->setChecked(view.diagrams);
        diagrams_->setVisible(view.diagrams);
        Wrap1->setChecked(view.wrap);
        canvas_->setWrap(view.wrap);
        QScreen* screen = QGuiApplication::primaryScreen();
        const QRect available = screen ? screen->availableGeometry() : QRect();
        const QRect kept(view.left, view.top, view.width, view.height);
        // A kept place is used when the screen is unknown or the place still overlaps the
        // available area, so a window left on a screen now gone is centred instead.
        if (view.width > 0 && (available.isEmpty() || available.intersects(kept))) {
            setGeometry(kept);
        } else if (!available.isEmpty()) {
            // A screen larger than 1280×800 gets a view of four fifths of it.
            if (available.width() > 1280 && available.height() > 800)
                resize(available.width() * 4 / 5, available.height() * 4 / 5);
            move(available.center() - rect().center());
        }
    } else if (normalGeometry_.isValid()) {
        setGeometry(normalGeometry_);
    }
    QDialog::showEvent(event);
    if (view.fullScreen)
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && !isFullScreen())
                toggleFullScreen();
        });
    canvas_->setFocus();
}

void TPlayForm::done(int result)
{
    // The song's state is saved before anything resets scrolling or geometry.
    keepState();
    timer_->stop();
    scrolling_ = false;
    // In full screen, normalGeometry_ already holds the windowed place saved by toggleFullScreen.
    if (!isFullScreen())
        normalGeometry_ = geometry();
    keepView(); // full screen too, if it is
    if (isFullScreen()) {
        // Leaving full screen after keepView means the next open starts windowed, and showEvent
        // re-enters full screen from the kept flag.
        showNormal();
        FullScreen1->setChecked(false);
    }
    emit Closed();
    QDialog::done(result);
}

void TPlayForm::keepView()
{
    // Before the first show the menu checks hold only construction defaults, which would overwrite
    // the kept view.
    if (!shownOnce_)
        return;
    // In full screen the windowed place is stored, so a later opening restores a normal window
    // there.
    const QRect place = isFullScreen() ? normalGeometry_ : geometry();
    store::PlayViewState view;
    view.dark = DarkTheme();
    view.fullScreen = isFullScreen();
    view.diagrams = DiagramsShown();
    view.wrap = Wrap1->isChecked();
    // An invalid place leaves the position fields at their defaults, and showEvent then falls back
    // to the screen-based size on the next open.
    if (place.isValid()) {
        view.left = place.x();
        view.top = place.y();
        view.width = place.width();
        view.height = place.height();
    }
    catalogue_.View().Set(view);
}

void TPlayForm::keepState() { catalogue_.Play().Set(group_, FromQ(title_), state_); }

void TPlayForm::setShift(int shift)
{
    state_.shift = shift;
    // Clearing the note removes a capo suggestion that no longer matches the new key.
    note_.clear();
    refresh();
}

void TPlayForm::setCapo(int capo)
{
    // Out-of-range steps from the menu keys are clamped, so Capo Down at 0 stays at 0.
    state_.capo = std::clamp(capo, 0, song::kMaxCapo);
    note_.clear();
    refresh();
}

void TPlayForm::chooseCapo()
{
    const song::CapoChoice choice = song::EasiestCapo(text_.Analysed(), state_.shift);
    // When the easiest capo differs, it is applied; when it is already in place, a note explains
    // the choice instead of changing anything.
    if (choice.capo != state_.capo) {
        setCapo(choice.capo);
        return;
    }
    note_ = QString::fromStdString(song::EasiestCapoNote(choice));
    updateStatus();
}

void TPlayForm::fitWidth()
{
    // The largest font at which the widest line fits across one column without wrapping.
    const std::size_t widest = std::max<std::size_t>(1, song::WidestLine(played_.shapes.Analysed()));
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::Monospace);
    // 32 px are kept back from the canvas width as a margin for the text.
    const int across = canvas_->width() - 32;
    int best = store::kMinPlayFont;
    // Searching from the largest size down, the first size that fits wins; if none fits, the
    // smallest size is used and the lines wrap or are cut.
    for (int points = store::kMaxPlayFont; points >= store::kMinPlayFont; --points) {
        f.setPointSize(points);
        if (PlayCanvas::textWidth(f, widest) <= across) {
            best = points;
            break;
        }
    }
    setFontSize(best);
}

void TPlayForm::setFontSize(int points)
{
    // The size is clamped, so zooming past either limit does nothing further.
    state_.fontSize = std::clamp(points, store::kMinPlayFont, store::kMaxPlayFont);
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::Monospace);
    f.setPointSize(state_.fontSize);
    canvas_->setTextFont(f);
    applyStatusFont();
    updateStatus();
}

void TPlayForm::applyStatusFont()
{
    // At least half the size of the chord rows, so that key and capo read from a music stand.
    QFont f = QApplication::font(StatusLine);
    // Worked values: a 30 pt song raises the status font to 15 pt, and a 16 pt song leaves a 9 pt
    // default at 9 pt, since half is only 8.
    const qreal half = state_.fontSize / 2.0;
    if (f.pointSizeF() < half)
        f.setPointSizeF(half);
    StatusLine->setFont(f);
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
        // Starting from the end would stop on the first tick, so playback restarts from the top.
        if (canvas_->offset() >= canvas_->end())
            canvas_->setOffset(0); // from the end, a new start
        handPausedUntil_ = 0;
        // Restarting the clock keeps the time spent paused out of the first tick's step.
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
    // While paused, time is still counted down but the song does not move; the tick that ends the
    // pause moves nothing either.
    if (handPausedUntil_ > 0) {
        handPausedUntil_ -= ms;
        return;
    }
    ScrollStep(ms);
}

void TPlayForm::ScrollStep(double ms)
{
    // Worked values: speed 4 with 30 px lines gives 4×5×30/60 = 10 px a second, or 0.16 px in a 16
    // ms tick.
    const double pixelsPerSecond = state_.speed * kLinesPerMinutePerStep * canvas_->lineHeight() / 60.0;
    canvas_->setOffset(canvas_->offset() + pixelsPerSecond * ms / 1000.0);
    // Reaching the end stops the timer and updates the status so that it no longer says scrolling
    // is running.
    if (scrolling_ && canvas_->offset() >= canvas_->end()) {
        scrolling_ = false;
        timer_->stop();
        updateStatus();
    }
}

void TPlayForm::page(int direction) { canvas_->page(direction); }

void TPlayForm::byHand(const std::function<void()>& move)
{
    // The pause is set before the move, so the offset change the move triggers already finds
    // auto-scroll waiting.
    canvas_->onHandScroll();
    move();
}

void TPlayForm::otherSong(int direction)
{
    if (!set_.empty()) {
        const size_t at = setAt_ + static_cast<size_t>(direction);
        // A step back from the first set song is rejected explicitly, since the unsigned index
        // would otherwise wrap around.
        if ((direction < 0 && setAt_ == 0) || at >= set_.size())
            return;
        // The current song's shift, capo, speed and font are saved before openSetSong replaces
        // state_ with the next song's.
        keepState();
        const bool wasScrolling = scrolling_;
        setAt_ = at;
        openSetSong();
        // openSong stops scrolling, so it is restarted here, from the top of the new song.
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
        // The windowed geometry is saved before full screen replaces it, for keepView and done to
        // use.
        normalGeometry_ = geometry();
        showFullScreen();
    }
    FullScreen1->setChecked(isFullScreen());
    keepView();
}

bool TPlayForm::DarkTheme() const { return Dark1->isChecked(); }

bool TPlayForm::DiagramsShown() const { return Diagrams1->isChecked(); }

void TPlayForm::applyTheme()
{
    const PlayTheme& t = DarkTheme() ? kPlayDark : kPlayLight;
    canvas_->setTheme(t);
    diagrams_->setTheme(t);
    // The whole window takes the theme: menu bar and its menus, scroll bar, status line.
    QPalette pal = DarkTheme() ? QPalette(t.paper) : QApplication::palette(this);
    if (DarkTheme()) {
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::AlternateBase})
            pal.setColor(role, t.paper);
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            pal.setColor(role, t.ink);
        pal.setColor(QPalette::Light, t.paper.lighter(160));
        pal.setColor(QPalette::Midlight, t.paper.lighter(130));
        pal.setColor(QPalette::Mid, t.paper.lighter(200));
        pal.setColor(QPalette::Dark, t.paper.darker(150));
        pal.setColor(QPalette::Shadow, Qt::black);
        pal.setColor(QPalette::Highlight, t.chords.darker(160));
        pal.setColor(QPalette::HighlightedText, t.ink);
    }
    setPalette(pal);
    // Menus open as separate popup windows and do not take their parent's palette, so each one is
    // set directly.
    for (QMenu* m : MainMenu1->findChildren<QMenu*>())
        m->setPalette(pal);
    // The status line uses the song's paper and ink in both themes, so it matches the canvas above
    // it.
    QPalette status = pal;
    status.setColor(QPalette::Window, t.paper);
    status.setColor(QPalette::WindowText, t.ink);
    StatusLine->setPalette(status);
}

void TPlayForm::refresh()
{
    // The stored song was read once when it opened; moving it reads nothing again.
    played_ = song::Played(text_.Analysed(), state_.shift, state_.capo);
    // The canvas lays the new shapes out again at once, so shift and capo changes reflow the text.
    canvas_->setSong(played_.shapes);
    QStringList names;
    std::vector<std::optional<chords::Shape>> diagrams;
    // Names and diagrams are built in step, and one index matches a name to its shape; a chord
    // with no known shape gets an empty optional.
    for (const std::string& name : played_.chords) {
        names << ToQ(name);
        diagrams.push_back(chords::ShapeOf(name, played_.notation));
    }
    diagrams_->setChords(names, std::move(diagrams));
    updateStatus();
    tellPlace();
}

void TPlayForm::tellPlace()
{
    const double end = canvas_->end();
    // The place is sent as a fraction of the scrollable length, with 0 when the song fits on one
    // screen and end is 0.
    emit Placed(group_, FromQ(title_), state_.shift, state_.capo, end > 0 ? canvas_->offset() / end : 0.0);
}

void TPlayForm::updateStatus()
{
    // Key and capo first: what a player looks for.
    const QString sounding = ToQ(played_.soundingKey);
    const QString shapes = ToQ(played_.shapesKey);
    QStringList parts;
    // With a capo the status shows both the sounding key and the key of the shapes played; without
    // one, only the key.
    if (state_.capo > 0) {
        if (!sounding.isEmpty())
            parts << QStringLiteral("Звучит: ") + sounding;
        parts << QStringLiteral("Каподастр ") + QString::number(state_.capo);
        if (!shapes.isEmpty())
            parts << QStringLiteral("Аппликатуры: ") + shapes;
    } else if (!sounding.isEmpty()) {
        parts << QStringLiteral("Тональность: ") + sounding;
    }
    if (state_.shift != 0)
        parts << QStringLiteral("Тон: ") + signedNumber(state_.shift);
    parts << ToQ(group_);
    if (!set_.empty()) {
        // Worked values: the third of five songs reads "3 из 5" followed by the next song's group
        // and title; the last song shows no next song.
        QString place = QStringLiteral("%1 из %2").arg(setAt_ + 1).arg(set_.size());
        if (setAt_ + 1 < set_.size())
            place += QStringLiteral(" · Далее: ") + ToQ(set_[setAt_ + 1].group) + QStringLiteral(" - ")
                     + ToQ(set_[setAt_ + 1].title);
        parts << place;
    }
    parts << QStringLiteral("Прокрутка: ") + QString::number(state_.speed)
                 + (scrolling_ ? QStringLiteral(", идёт") : QString());
    parts << QStringLiteral("Шрифт: ") + QString::number(state_.fontSize);
    if (!note_.isEmpty())
        parts << note_;
    StatusLine->setText(parts.join(QStringLiteral(" · ")));
}

void TPlayForm::savePdf()
{
    FileDialogSettings settings;
    settings.filter = QStringLiteral("Песенник PDF|*.pdf");
    settings.initialDir = FromFileName(catalogue_.AppDir);
    settings.fileName = ToQ(song::FileStem(FromQ(title_))) + QStringLiteral(".pdf");
    std::optional<QString> path = prompts_.SaveFile(this, settings);
    if (!path || path->isEmpty())
        return;
    // The extension is added when the chosen name lacks it in any letter case.
    if (!path->endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        *path += QStringLiteral(".pdf");
    song::Song song;
    song.group = group_;
    song.title = FromQ(title_);
    song.text = text_.Text();
    WriteShowingFailure(prompts_, this, [&] {
        // The PDF holds only this song, with the current shift and capo, and write failures are
        // reported through the prompts.
        paint::WriteSongbookPdf(ToFileName(*path), group_, {song}, true, {{state_.shift, state_.capo}});
    });
}

// Read-only accessors that pass on the state of the canvas, the menu checks, the status line and
// the diagram strip.
std::vector<int> TPlayForm::FullyVisibleLines() const { return canvas_->fullyVisible(); }

bool TPlayForm::WrapShown() const { return Wrap1->isChecked(); }

int TPlayForm::ColumnChars() const { return canvas_->columnChars(); }

QString TPlayForm::StatusText() const { return StatusLine->text(); }

QStringList TPlayForm::ShownLines() const { return canvas_->shownLines(); }

bool TPlayForm::TwoColumnsShown() const { return canvas_->twoColumns(); }

QStringList TPlayForm::DiagramNames() const { return diagrams_->names(); }

double TPlayForm::ScrollPosition() const { return canvas_->offset(); }

double TPlayForm::ScrollEnd() const { return canvas_->end(); }

} // namespace ui
