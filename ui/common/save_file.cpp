#include "ui/common/save_file.h"

#include <QSaveFile>

namespace ui {

SaveOutcome WriteFileBeside(const QString& path, const std::string& bytes)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    // Unbuffered, so a short write shows in write() rather than in a flush that commit() may not heed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return SaveOutcome::NotCreated;
    const bool written = file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
    if (!written || !file.flush() || !file.commit()) {
        file.cancelWriting();
        return SaveOutcome::NotWritten;
    }
    return SaveOutcome::Saved;
}

QString SaveFailureText(SaveOutcome outcome, const QString& path)
{
    switch (outcome) {
    case SaveOutcome::Saved:
        return {};
    case SaveOutcome::NotCreated:
        return QStringLiteral("Не удалось создать файл \"%1\".").arg(path);
    case SaveOutcome::NotWritten:
        return QStringLiteral("Не удалось записать файл \"%1\".").arg(path);
    }
    return {};
}

} // namespace ui
