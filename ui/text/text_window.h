#pragma once
// The song text window: shows, edits, stores, saves, prints and converts one song's text.
// Room ui/text/: the window, its memo, printing and code pages; it takes the catalogue, the prompts and
// the main list (ui/common/main_list.h), not the main window.

#include "ui/text/print_channel.h"

#include <QDialog>
#include <QFont>

#include <functional>
#include <string>
#include <vector>

class QAction;
class QKeyEvent;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QToolButton;

namespace store {
struct Catalogue;
}

namespace ui {

class MainList;
class Prompts;
class TDBMemo;
class TStatusBar;

// The name a song's file is proposed under: group, hyphen, title ("/" made "_"), no extension.
QString SongFileStem(const std::string& group, const QString& title);

class TForm2 : public QDialog {
    Q_OBJECT
public:
    // Created once over the catalogue, whose songs table it shows and edits, and the main list, whose
    // listed group it belongs to and which shows a new song once it is applied.
    TForm2(store::Catalogue& catalogue, Prompts& prompts, MainList& list, QWidget* parent = nullptr);
    ~TForm2() override;

    // Opens a new song whose record the songs table holds inserted and unposted: edit state, modal,
    // with an empty text or the given one (1251, a pasted song's).
    int ShowNewSong(const QString& title, const std::string& text = {});
    // The opener's steps for a new song without showing the window.
    void PrepareNewSong(const QString& title, const std::string& text = {});
    // Puts the bound field's stored text into Memo1, each line followed by a line break.
    void LoadStoredText();

    // True while the window holds a new song that is not stored yet.
    bool NewSongMode = false;

    QMenuBar* MainMenu1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    TDBMemo* DBMemo1 = nullptr;
    QWidget* ToolBar1 = nullptr;
    TStatusBar* StatusBar1 = nullptr;
    QAction* N6 = nullptr;  // Сохранить Как... (.txt)
    QAction* N7 = nullptr;  // Печать
    QAction* N9 = nullptr;  // Перенос по словам
    QMenu* N12 = nullptr;   // Кодировка
    QAction* WindowsDOS1 = nullptr;
    QAction* DOSWindows1 = nullptr;
    QAction* N1 = nullptr;  // Править
    QAction* N2 = nullptr;  // Применить
    QAction* N3 = nullptr;  // Отмена
    QAction* N4 = nullptr;  // Закрыть
    QAction* N11 = nullptr; // Настройка
    QAction* N14 = nullptr; // Увеличить на "1"
    QAction* N15 = nullptr; // Уменьшить на "1"
    QToolButton* ToolButton2 = nullptr; // Править
    QToolButton* ToolButton3 = nullptr; // Применить
    QToolButton* ToolButton4 = nullptr; // Отмена
    QToolButton* ToolButton7 = nullptr; // Печать
    QToolButton* ToolButton6 = nullptr; // Закрыть

    QAction* Export1 = nullptr; // Экспорт...

    // The chords menu: moves the shown song up or down by semitones.
    QMenu* Chords1 = nullptr;          // Аккорды
    QAction* ChordsUp1 = nullptr;      // Выше на полтона
    QAction* ChordsDown1 = nullptr;    // Ниже на полтона
    QAction* ChordsOriginal1 = nullptr; // Исходная тональность
    QAction* ChordsPlay1 = nullptr;     // Исполнение: the playing view with the shift shown here

    // Handlers, run by the menu items, tool buttons and keys; each stops at an engine error.
    void FormShow();
    void N1Click();
    void N2Click();
    void N3Click();
    void N4Click();
    void N6Click();
    void N7Click();
    void N9Click();
    void WindowsDOS1Click();
    void DOSWindows1Click();
    void N11Click();
    void N14Click();
    void N15Click();
    // The close request, run by every way of closing the window.
    void FormClose();
    // What is shown, as a UTF-8 text or ChordPro file (text_window_export.cpp).
    void Export1Click();
    // Transposition: up or down a semitone, or back to the key the text was in.
    void ChordsUp1Click();
    void ChordsDown1Click();
    void ChordsOriginal1Click();
    void ChordsPlay1Click();

    // True in edit state (Memo1 writable).
    bool EditState() const;
    // Memo1's font size in points, as the status bar shows it.
    int FontSize() const { return memoFont_.pointSize(); }
    // Memo1's font in points, as the printout and the font dialog take it.
    const QFont& MemoFont() const { return memoFont_; }
    // What the last printout drew, piece by piece.
    const std::vector<PrintedLine>& LastPrintout() const { return lastPrintout_; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void setEditState(bool edit);
    void setMemoFont(const QFont& font);
    // Stores the memo; false when the user went back to editing rather than replace characters
    // the code page lacks.
    bool apply();
    // Puts look-alikes into the memo's lines for the characters the code page lacks, once the user
    // agrees; false when the user goes back to editing.
    bool fitMemoToCodePage();
    void cancel();
    void convert(std::string (*conversion)(std::string_view));
    // Runs a handler, showing an engine error in an error box; false when it failed.
    bool guarded(const std::function<void()>& handler);
    // Transposition (text_window_chords.cpp).
    void buildChordsMenu();
    void buildChordsPanel();
    void transposeTo(int shift);
    void showUntransposed();
    void forgetShift();
    bool isChordsShortcut(const QKeyEvent& key) const;
    Prompts& prompts() const;

    store::Catalogue& catalogue_;
    Prompts& prompts_;
    MainList& list_;
    QFont memoFont_;
    bool closing_ = false;
    bool stayOpen_ = false; // closing was turned back to editing
    bool shownOnce_ = false;
    std::vector<PrintedLine> lastPrintout_;
    // What the memo held when the shift was `baseShift`, and what a transposition last put into it.
    struct ChordView {
        QString base;
        QString shown;
        int baseShift = 0;
        int shift = 0;
        bool active = false;
    } chords_;
};

} // namespace ui
