/*
 * Puts the toolkit behind the Prompts seam. QtPrompts answers each request with a modal message
 * box, file, print, font or input dialog, or a small hand-built dialog, and turns the result into
 * an Answer, a bool or an optional where nothing means cancelled. Every file and folder dialog
 * here is the toolkit's own rather than the platform's. Filters go through ToolkitFilter, and
 * MakeOpenFileDialog and MakeFontDialog build their dialogs unshown, for OpenFile and Font to run.
 * RunShowingEngineErrors routes an engine error's text to whatever Prompts it is given.
 */
#include "ui/common/prompts.h"

#include "song/record.h"

#include "controls/xpbutton.h"
#include "controls/xpedit.h"
#include "store/dataset.h"
#include "ui/common/fonts.h"

#include <QDialog>
#include <QFileDialog>
#include <QFontInfo>
#include <QInputDialog>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QLabel>
#include <QListWidget>
#include <QFontDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

namespace ui {

QString MessageTitle(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Warning:
        return QStringLiteral("Предупреждение");
    case MessageKind::Confirmation:
        return QStringLiteral("Подтверждение");
    case MessageKind::Information:
        return QStringLiteral("Информация");
    case MessageKind::Error:
        return QStringLiteral("Ошибка");
    }
    return {};
}

bool RunShowingEngineErrors(Prompts& prompts, QWidget* window, const std::function<void()>& handler,
                            const std::function<void()>& beforeMessage)
{
    // Only store::EngineError is caught, and any other exception leaves this function.
    // beforeMessage runs before the modal box opens, so the failed handler's half-done state is
    // tidied first.
    try {
        handler();
        return true;
    } catch (const store::EngineError& e) {
        if (beforeMessage)
            beforeMessage();
        // The error text is read as UTF-8.
        prompts.Error(window, QString::fromUtf8(e.what()));
        return false;
    }
}

QString ToolkitFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // Parts are read as caption and pattern pairs, and a trailing unpaired part is dropped.
    // "Text|*.txt|Extra" gives "Text (*.txt)", and an empty filter gives an empty result.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString caption = parts[i];
        // For "Songs (*.sng)|*.sng" the caption contains "*.sng", so only "Songs" before the
        // parenthesis is kept and the entry reads "Songs (*.sng)". "Lists|*.a;*.b" becomes "Lists
        // (*.a *.b)".
        const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        // A caption that already shows its pattern keeps it once.
        entries << (caption.contains(patterns) ? caption.section(QLatin1Char('('), 0, 0).trimmed() : caption)
                       + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}

Answer QtPrompts::Message(QWidget* parent, MessageKind kind, const QString& text, MessageButtons buttons)
{
    // Warning is the fallback icon for a kind the switch does not name.
    QMessageBox::Icon icon = QMessageBox::Warning;
    switch (kind) {
    case MessageKind::Warning:
        icon = QMessageBox::Warning;
        break;
    case MessageKind::Confirmation:
        icon = QMessageBox::Question;
        break;
    case MessageKind::Information:
        icon = QMessageBox::Information;
        break;
    case MessageKind::Error:
        icon = QMessageBox::Critical;
        break;
    }
    QMessageBox box(icon, MessageTitle(kind), text,
                    buttons == MessageButtons::Ok ? QMessageBox::Ok : (QMessageBox::Ok | QMessageBox::Cancel), parent);
    box.setDefaultButton(QMessageBox::Ok);
    // Messages carry titles and names as the user typed them: never markup.
    box.setTextFormat(Qt::PlainText);
    // Any way of closing other than the OK button maps to Cancel.
    return box.exec() == QMessageBox::Ok ? Answer::Ok : Answer::Cancel;
}

namespace {

// Lists what the folder holds less the hidden names.
class HideNames : public QSortFilterProxyModel {
public:
    HideNames(const QStringList& names, QObject* parent) : QSortFilterProxyModel(parent), names_(names) {}

protected:
    // Keeps a row unless its first-column display text equals a hidden name exactly, case
    // included; names_ is a copy taken at construction.
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        const QModelIndex index = sourceModel()->index(row, 0, parent);
        return !names_.contains(index.data(Qt::DisplayRole).toString());
    }

private:
    QStringList names_;
};

} // namespace

std::unique_ptr<QFileDialog> MakeOpenFileDialog(QWidget* parent, const FileDialogSettings& settings)
{
    auto dialog = std::make_unique<QFileDialog>(parent, QString(), settings.initialDir, ToolkitFilter(settings.filter));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // A name that does not exist yet may be typed.
    dialog->setFileMode(QFileDialog::AnyFile);
    // The proxy model below takes effect only in the toolkit's own dialog; the proxy is parented
    // to the dialog and goes with it.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // With no hidden names no proxy is installed, and the folder is listed unfiltered.
    if (!settings.hiddenNames.isEmpty())
        dialog->setProxyModel(new HideNames(settings.hiddenNames, dialog.get()));
    if (!settings.fileName.isEmpty())
        dialog->selectFile(settings.fileName);
    return dialog;
}

std::optional<QString> QtPrompts::OpenFile(QWidget* parent, const FileDialogSettings& settings)
{
    const std::unique_ptr<QFileDialog> dialog = MakeOpenFileDialog(parent, settings);
    // A dialog accepted with no selection counts as cancelled; otherwise only the first selected
    // path is returned.
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return std::nullopt;
    return dialog->selectedFiles().first();
}

std::optional<QString> QtPrompts::SaveFile(QWidget* parent, const FileDialogSettings& settings)
{
    // The same filter, folder and proposed name as the open dialog, in save mode.
    QFileDialog dialog(parent, QString(), settings.initialDir, ToolkitFilter(settings.filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // An existing file is replaced without a question.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!settings.fileName.isEmpty())
        dialog.selectFile(settings.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

bool QtPrompts::Print(QWidget* parent, QPrinter& printer)
{
    // Reset before every dialog, so a copy count chosen last time does not carry over on a reused
    // printer.
    printer.setCopyCount(1);
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

std::unique_ptr<QFontDialog> MakeFontDialog(QWidget* parent, const QFont& initial)
{
    // The dialog lists the system's families only: a name it lacks would leave it on its default.
    QFont preset = initial;
    // QFontInfo reports the family the system actually matched for initial; size and style stay as
    // given.
    preset.setFamilies({QFontInfo(initial).family()});
    auto dialog = std::make_unique<QFontDialog>(parent);
    dialog->setCurrentFont(preset);
    return dialog;
}

std::optional<QFont> QtPrompts::Font(QWidget* parent, const QFont& initial)
{
    const std::unique_ptr<QFontDialog> dialog = MakeFontDialog(parent, initial);
    if (dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog->selectedFont();
}

std::optional<QStringList> QtPrompts::OpenFiles(QWidget* parent, const FileDialogSettings& settings)
{
    QFileDialog dialog(parent, QString(), settings.initialDir, ToolkitFilter(settings.filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // ExistingFiles lets several files be picked, each of which must exist; the whole selection is
    // returned.
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles();
}

std::optional<QString> QtPrompts::ChooseFolder(QWidget* parent, const QString& caption, const QString& initialDir)
{
    const QString folder = QFileDialog::getExistingDirectory(parent, caption, initialDir,
                                                             QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    // The static helper returns an empty string on cancel, which becomes nothing here.
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

std::optional<QString> QtPrompts::AskText(QWidget* parent, const QString& caption, const QString& label)
{
    // Laid out like the new group dialog: a flat edit over two flat buttons.
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("AskText"));
    dialog.setWindowTitle(caption);
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog.setFixedSize(375, 112);
    dialog.setFont(pixelFont(QStringLiteral("MS Sans Serif"), 11));
    auto* text = new QLabel(label, &dialog);
    text->setGeometry(31, 10, 313, 16);
    auto* edit = new TXPEdit(&dialog);
    edit->setObjectName(QStringLiteral("XPEdit1"));
    edit->setGeometry(31, 30, 313, 19);
    // The typed length is capped at the width of song::kGroupField.
    edit->setMaxLength(song::kGroupField.width);
    auto* ok = new TXPButton(QStringLiteral("OK"), &dialog);
    ok->setObjectName(QStringLiteral("XPButton1"));
    ok->setGeometry(106, 72, 75, 25);
    auto* cancel = new TXPButton(QStringLiteral("Отмена"), &dialog);
    cancel->setObjectName(QStringLiteral("XPButton2"));
    cancel->setGeometry(194, 72, 75, 25);
    QObject::connect(ok, &TXPButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &TXPButton::clicked, &dialog, &QDialog::reject);
    // Enter takes the line, as the flat buttons are never the default one.
    QObject::connect(edit, &QLineEdit::returnPressed, &dialog, &QDialog::accept);
    edit->setFocus();
    // Surrounding blanks are dropped, and a line that is empty after trimming counts as a cancel.
    if (dialog.exec() != QDialog::Accepted || edit->text().trimmed().isEmpty())
        return std::nullopt;
    return edit->text().trimmed();
}

std::optional<int> QtPrompts::ChooseFromList(QWidget* parent, const QString& caption, const QStringList& items)
{
    // The list over the same two flat buttons; Enter or a double click takes the item.
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("ChooseItem"));
    dialog.setWindowTitle(caption);
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog.setFixedSize(300, 260);
    dialog.setFont(pixelFont(QStringLiteral("MS Sans Serif"), 11));
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("ItemList"));
    list->setGeometry(10, 10, 280, 200);
    list->addItems(items);
    // Preselects the first item so OK takes it at once. With no items the row stays negative, and
    // the check below returns nothing.
    list->setCurrentRow(0);
    auto* ok = new TXPButton(QStringLiteral("OK"), &dialog);
    ok->setObjectName(QStringLiteral("XPButton1"));
    ok->setGeometry(68, 222, 75, 25);
    auto* cancel = new TXPButton(QStringLiteral("Отмена"), &dialog);
    cancel->setObjectName(QStringLiteral("XPButton2"));
    cancel->setGeometry(156, 222, 75, 25);
    QObject::connect(ok, &TXPButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &TXPButton::clicked, &dialog, &QDialog::reject);
    // itemActivated fires on a double click or Enter over an item and accepts with the current
    // row.
    QObject::connect(list, &QListWidget::itemActivated, &dialog, &QDialog::accept);
    list->setFocus();
    if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0)
        return std::nullopt;
    return list->currentRow();
}

} // namespace ui

namespace ui {

std::optional<int> QtPrompts::Choose(QWidget* parent, MessageKind kind, const QString& text, const QStringList& buttons)
{
    QMessageBox box(kind == MessageKind::Confirmation ? QMessageBox::Question : QMessageBox::Warning,
                    MessageTitle(kind), text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    QList<QAbstractButton*> made;
    for (const QString& caption : buttons)
        made << box.addButton(caption, made.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
    if (!made.isEmpty()) {
        box.setDefaultButton(qobject_cast<QPushButton*>(made.first()));
        box.setEscapeButton(made.last());
    }
    box.exec();
    // The pressed button is looked up among the added ones; one not among them yields -1 and so
    // nothing.
    const qsizetype index = made.indexOf(box.clickedButton());
    if (index < 0)
        return std::nullopt;
    return static_cast<int>(index);
}

std::optional<QString> QtPrompts::ChooseItem(QWidget* parent, const QString& caption, const QString& label,
                                             const QStringList& items)
{
    bool ok = false;
    // The list is not editable and starts on item 0. ok is false when the dialog was cancelled,
    // and an empty item is treated the same way.
    const QString item = QInputDialog::getItem(parent, caption, label, items, 0, false, &ok);
    if (!ok || item.isEmpty())
        return std::nullopt;
    return item;
}

} // namespace ui
