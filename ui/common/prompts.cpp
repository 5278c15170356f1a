#include "ui/common/prompts.h"

#include "store/dataset.h"

#include <QFileDialog>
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
    try {
        handler();
        return true;
    } catch (const store::EngineError& e) {
        if (beforeMessage)
            beforeMessage();
        prompts.Error(window, QString::fromUtf8(e.what()));
        return false;
    }
}

QString ToolkitFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString caption = parts[i];
        const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        // A caption that already shows its pattern keeps it once.
        entries << (caption.contains(patterns) ? caption.section(QLatin1Char('('), 0, 0).trimmed() : caption)
                       + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}

Answer QtPrompts::Message(QWidget* parent, MessageKind kind, const QString& text, MessageButtons buttons)
{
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
    return box.exec() == QMessageBox::Ok ? Answer::Ok : Answer::Cancel;
}

std::optional<QString> QtPrompts::OpenFile(QWidget* parent, const FileDialogSettings& settings)
{
    QFileDialog dialog(parent, QString(), settings.initialDir, ToolkitFilter(settings.filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A name that does not exist yet may be typed.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (!settings.fileName.isEmpty())
        dialog.selectFile(settings.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

std::optional<QString> QtPrompts::SaveFile(QWidget* parent, const FileDialogSettings& settings)
{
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
    printer.setCopyCount(1);
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

std::optional<QFont> QtPrompts::Font(QWidget* parent, const QFont& initial)
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial, parent);
    if (!ok)
        return std::nullopt;
    return font;
}

} // namespace ui
