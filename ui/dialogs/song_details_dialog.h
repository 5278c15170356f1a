#pragma once
// The song details dialog: a new or an edited song's title, album, style and year, and the
// current group's album list.
// Room ui/dialogs/: the main window's own dialogs; they refill its list and so take the main window.

#include "song/record.h"

#include <QDialog>

#include <functional>
#include <string>

class QComboBox;
class QLabel;
class TXPButton;
class TXPEdit;
class TXPGroupBox;

namespace ui {

class TForm1;
class TSortedComboBox;

// Group box captions that tell the dialog's two modes apart.
inline const QString kNewSongMode = QStringLiteral("Данные о новой песне");
inline const QString kEditSongMode = QStringLiteral("Данные о песне");
// The album a song has when it names none; never kept in the album list.
inline const QString kUnknownAlbum = QString::fromUtf8(song::kUnknownAlbumUtf8);

class TForm3 : public QDialog {
    Q_OBJECT
public:
    // Created once over the main window, whose songs and albums tables it changes.
    explicit TForm3(TForm1& form1, QWidget* parent = nullptr);
    ~TForm3() override;

    // The stored title of the song being edited; set by the main window before an edit.
    std::string OldSongTitle;
    // A pasted song's text (1251) the new song's text window opens with; empty for a new song typed in.
    std::string PastedText;

    // Its caption is the mode: kNewSongMode or kEditSongMode.
    TXPGroupBox* XPGroupBox1 = nullptr;
    // Song title.
    TXPEdit* XPEdit1 = nullptr;
    // Album, with the current group's albums as its list.
    TSortedComboBox* ComboBox2 = nullptr;
    // Add and Del: the album box's text into or out of the group's albums.
    TXPButton* XPButton3 = nullptr;
    TXPButton* XPButton4 = nullptr;
    // Style, with the fixed list of styles.
    QComboBox* ComboBox1 = nullptr;
    // Year.
    TXPEdit* XPEdit4 = nullptr;
    // "Продолжить" and "Отмена".
    TXPButton* XPButton1 = nullptr;
    TXPButton* XPButton2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;

    // Handlers, run by the window's events and buttons; each stops at an engine error.
    void FormShow();
    void XPButton1Click();
    void XPButton2Click();
    void XPButton3Click();
    void XPButton4Click();
    void ComboBox2Click();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildWindow();
    void proceed();
    void addAlbum();
    void deleteAlbum();
    // Warns once for each song of the group titled `title`; true when there was one.
    bool titleTaken(const std::string& title);
    std::string albumText() const;
    std::string styleText() const;
    void guarded(const std::function<void()>& handler);

    TForm1& form1_;
    bool shownOnce_ = false;
};

} // namespace ui
