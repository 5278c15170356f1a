#pragma once
// The playing view: a song large enough to play from, its chords as the shapes to play with the capo,
// their diagrams, scrolling that keeps pace, and each song opening the way it was last left.
// Room ui/play/: takes the catalogue (songs, play settings, sets), the prompts and the main list
// (ui/common/main_list.h) for its listed group; it never reaches the main window.

#include "song/played.h"
#include "store/play_settings.h"
#include "store/set_list.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QRect>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenuBar;
class QScrollBar;
class QTimer;

namespace store {
struct Catalogue;
}

namespace ui {

class MainList;
class Prompts;
class PlayCanvas;
class DiagramStrip;

class TPlayForm : public QDialog {
    Q_OBJECT
public:
    // Made once over the catalogue, whose songs, play settings and sets it reads, and the main list,
    // whose listed group OpenSong plays from.
    TPlayForm(store::Catalogue& catalogue, Prompts& prompts, const MainList& list, QWidget* parent = nullptr);
    ~TPlayForm() override;

    // Puts the song `title` of the current group into the view, its settings as last left. `titles` are
    // the songs the previous and next song commands walk. A given text (1251) and shift, from the text
    // window, stand in for the stored text and the kept shift.
    void OpenSong(const QStringList& titles, const QString& title, const std::optional<std::string>& text = {},
                  std::optional<int> shift = {});
    // OpenSong, then shown modally.
    int ShowSong(const QStringList& titles, const QString& title, const std::optional<std::string>& text = {},
                 std::optional<int> shift = {});
    // Puts the song at `at` of a set into the view; the previous and next song commands walk the set.
    void OpenSet(const std::vector<store::SetSong>& songs, size_t at);
    // OpenSet, then shown modally.
    int PlaySet(const std::vector<store::SetSong>& songs, size_t at);

    const store::PlayState& State() const { return state_; }
    bool Scrolling() const { return scrolling_; }
    bool DarkTheme() const;
    bool DiagramsShown() const;
    QString StatusText() const;
    // The lines as painted, in order, and whether they stand in two columns.
    QStringList ShownLines() const;
    bool TwoColumnsShown() const;
    // The chords the strip shows, in order.
    QStringList DiagramNames() const;
    // The scroll position in pixels and its greatest value.
    double ScrollPosition() const;
    double ScrollEnd() const;
    // One step of auto-scroll as though `ms` milliseconds had passed.
    void ScrollStep(double ms);
    // The lines (indexes into ShownLines) wholly on the screen now.
    std::vector<int> FullyVisibleLines() const;
    bool WrapShown() const;
    // How many characters a line of one column holds at the font.
    int ColumnChars() const;
    // Auto-scroll waits after a move by hand.
    bool HandPaused() const { return handPausedUntil_ > 0; }

    QMenuBar* MainMenu1 = nullptr;
    QLabel* StatusLine = nullptr;
    QScrollBar* ScrollBar1 = nullptr;
    QWidget* Canvas = nullptr;   // the song's lines
    QWidget* Diagrams = nullptr; // the strip of chord diagrams
    QAction* PrevSong1 = nullptr;
    QAction* NextSong1 = nullptr;
    QAction* Close1 = nullptr;
    QAction* Up1 = nullptr;
    QAction* Down1 = nullptr;
    QAction* Original1 = nullptr;
    QAction* CapoUp1 = nullptr;
    QAction* CapoDown1 = nullptr;
    QAction* CapoChoose1 = nullptr;
    QAction* Diagrams1 = nullptr;
    QAction* Scroll1 = nullptr;
    QAction* Faster1 = nullptr;
    QAction* Slower1 = nullptr;
    QAction* PageDown1 = nullptr;
    QAction* PageUp1 = nullptr;
    QAction* Larger1 = nullptr;
    QAction* Smaller1 = nullptr;
    QAction* FullScreen1 = nullptr;
    QAction* Dark1 = nullptr;
    QAction* Wrap1 = nullptr;     // "Переносить строки"
    QAction* FitWidth1 = nullptr; // "Вписать по ширине"
    QAction* SongPdf1 = nullptr;  // the song as played, as a PDF songbook

signals:
    // Where the player is, for the phones that follow: the song (group and title in 1251), its shift
    // and capo, and the place from 0 (the top) to 1 (the end); Closed when the view closes.
    void Placed(const std::string& group, const std::string& title, int shift, int capo, double place);
    void Closed();

protected:
    void done(int result) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildWindow();
    void setShift(int shift);
    void setCapo(int capo);
    void setFontSize(int points);
    void setSpeed(int speed);
    void toggleScrolling();
    void page(int direction);
    // A move by hand (keys, wheel, drag): auto-scroll waits, then goes on.
    void byHand(const std::function<void()>& move);
    void chooseCapo();
    void fitWidth();
    void savePdf();
    void keepView();
    void applyStatusFont();
    void otherSong(int direction);
    void toggleFullScreen();
    void applyTheme();
    // Shapes text, lines, diagrams and status line after a change of shift or capo.
    void refresh();
    void updateStatus();
    void tellPlace();
    void keepState();
    void tick();
    std::optional<std::string> storedText(const QString& title) const;
    void openSong(const std::string& group, const QString& title, const std::string& text, std::optional<int> shift);
    void openSetSong();

    store::Catalogue& catalogue_;
    Prompts& prompts_;
    const MainList& list_;
    PlayCanvas* canvas_ = nullptr;
    DiagramStrip* diagrams_ = nullptr;
    store::PlayState state_;
    std::string group_;
    QString title_;
    QStringList titles_;
    std::vector<store::SetSong> set_; // the set walked, when one is
    size_t setAt_ = 0;
    song::HeldSong text_;       // the stored song, read once when it opens
    song::PlayedSong played_;   // moved by the shift, in the capo's shapes
    QString note_;              // a word for the status line until the next change
    bool scrolling_ = false;
    QTimer* timer_ = nullptr;
    QElapsedTimer clock_;
    // Milliseconds auto-scroll still waits after a scroll by hand.
    double handPausedUntil_ = 0;
    QRect normalGeometry_;
    bool shownOnce_ = false;
};

} // namespace ui
