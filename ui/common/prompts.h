#pragma once
// Every modal message box and system dialog of the windows goes through this seam,
// so tests can answer them from a script.
// Room ui/common/: what two windows share (prompts, the main list interface, pictures, fonts, list box,
// menus); it uses the core and controls/, never another window room.

#include <QFont>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QFileDialog;
class QFontDialog;
class QWidget;
class QPrinter;

namespace ui {

// The kind decides the icon and the title of a message box.
enum class MessageKind { Warning, Confirmation, Information, Error };
enum class MessageButtons { Ok, OkCancel };
enum class Answer { Ok, Cancel };

// Settings of an open or save dialog; the filter is written "Caption|*.ext".
struct FileDialogSettings {
    QString filter;
    QString initialDir;
    QString fileName; // proposed name
    // Names of files the dialog never lists (they may still be typed).
    QStringList hiddenNames;
};

// The box titles, in the program's language.
QString MessageTitle(MessageKind kind);

class Prompts {
public:
    virtual ~Prompts() = default;
    // Shows a modal message box; OK, or Cancel when the box was closed any other way.
    virtual Answer Message(QWidget* parent, MessageKind kind, const QString& text, MessageButtons buttons) = 0;
    // Open dialog; the chosen path, or nothing when cancelled.
    virtual std::optional<QString> OpenFile(QWidget* parent, const FileDialogSettings& settings) = 0;
    // Save dialog; the chosen path, or nothing when cancelled.
    virtual std::optional<QString> SaveFile(QWidget* parent, const FileDialogSettings& settings) = 0;
    // Print dialog on `printer`; true when the user confirmed it.
    virtual bool Print(QWidget* parent, QPrinter& printer) = 0;
    // Font dialog preset with `initial`; the chosen font, or nothing when cancelled.
    virtual std::optional<QFont> Font(QWidget* parent, const QFont& initial) = 0;
    // Open dialog choosing one or more existing files; nothing when cancelled.
    virtual std::optional<QStringList> OpenFiles(QWidget*, const FileDialogSettings&) { return std::nullopt; }
    // Folder dialog starting in `initialDir`; nothing when cancelled.
    virtual std::optional<QString> ChooseFolder(QWidget*, const QString& /*caption*/, const QString& /*initialDir*/)
    {
        return std::nullopt;
    }
    // A small dialog asking for one line of text under `label`; nothing when cancelled.
    virtual std::optional<QString> AskText(QWidget*, const QString& /*caption*/, const QString& /*label*/)
    {
        return std::nullopt;
    }

    // A message box with buttons of its own captions; the index of the one pressed, or nothing
    // when the box was closed any other way.
    virtual std::optional<int> Choose(QWidget*, MessageKind, const QString& /*text*/, const QStringList& /*buttons*/)
    {
        return std::nullopt;
    }
    // A small list to choose one of `items` from; its index, or nothing when cancelled.
    virtual std::optional<int> ChooseFromList(QWidget*, const QString& /*caption*/, const QStringList& /*items*/)
    {
        return std::nullopt;
    }
    // A small dialog choosing one of `items` under `label`; nothing when cancelled.
    virtual std::optional<QString> ChooseItem(QWidget*, const QString& /*caption*/, const QString& /*label*/,
                                              const QStringList& /*items*/)
    {
        return std::nullopt;
    }

    void Warning(QWidget* parent, const QString& text) { Message(parent, MessageKind::Warning, text, MessageButtons::Ok); }
    void Information(QWidget* parent, const QString& text) { Message(parent, MessageKind::Information, text, MessageButtons::Ok); }
    void Error(QWidget* parent, const QString& text) { Message(parent, MessageKind::Error, text, MessageButtons::Ok); }
    // A confirmation with OK and Cancel; true for OK.
    bool Confirm(QWidget* parent, const QString& text)
    {
        return Message(parent, MessageKind::Confirmation, text, MessageButtons::OkCancel) == Answer::Ok;
    }
};

// The real boxes and dialogs of the toolkit.
class QtPrompts : public Prompts {
public:
    Answer Message(QWidget* parent, MessageKind kind, const QString& text, MessageButtons buttons) override;
    std::optional<QString> OpenFile(QWidget* parent, const FileDialogSettings& settings) override;
    std::optional<QString> SaveFile(QWidget* parent, const FileDialogSettings& settings) override;
    bool Print(QWidget* parent, QPrinter& printer) override;
    std::optional<QFont> Font(QWidget* parent, const QFont& initial) override;
    std::optional<QStringList> OpenFiles(QWidget* parent, const FileDialogSettings& settings) override;
    std::optional<QString> ChooseFolder(QWidget* parent, const QString& caption, const QString& initialDir) override;
    std::optional<QString> AskText(QWidget* parent, const QString& caption, const QString& label) override;
    std::optional<int> Choose(QWidget* parent, MessageKind kind, const QString& text, const QStringList& buttons) override;
    std::optional<QString> ChooseItem(QWidget* parent, const QString& caption, const QString& label,
                                      const QStringList& items) override;
    std::optional<int> ChooseFromList(QWidget* parent, const QString& caption, const QStringList& items) override;
};

// The open dialog as OpenFile shows it, not yet shown: its filter, folder and proposed name, and
// the hidden names left out of its list.
std::unique_ptr<QFileDialog> MakeOpenFileDialog(QWidget* parent, const FileDialogSettings& settings);
// The font dialog as Font shows it, not yet shown: it starts on `initial` under the family the
// system really draws it with (a named font may stand for a look-alike), at its size and style.
std::unique_ptr<QFontDialog> MakeFontDialog(QWidget* parent, const QFont& initial);

// Runs a window's handler; an engine error stops it and its text is shown in an error box over
// `window`, after `beforeMessage` has tidied up. False when the handler failed.
bool RunShowingEngineErrors(Prompts& prompts, QWidget* window, const std::function<void()>& handler,
                            const std::function<void()>& beforeMessage = {});

// Turns "Caption|*.ext|Other|*.a;*.b" into the toolkit's "Caption (*.ext);;Other (*.a *.b)".
QString ToolkitFilter(const QString& filter);

} // namespace ui
