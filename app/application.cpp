#include "app/application.h"

#include "ui/common/fonts.h"
#include "ui/main/main_window.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QTranslator>

namespace app {

Windows::Windows(ui::Prompts& prompts, const std::string& appDir)
    : form1_(std::make_unique<ui::TForm1>(prompts, appDir))
{
}

Windows::~Windows() = default;

void Windows::BringMainWindowForward()
{
    QWidget* w = form1_.get();
    w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    w->show();
    w->raise();
    w->activateWindow();
}

std::string ExecutableDir()
{
    // The system's record of our own executable, not the command line.
    return QFile::encodeName(QCoreApplication::applicationDirPath() + QLatin1Char('/')).toStdString();
}

void PrepareToolkit()
{
    installFontSubstitutes();
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
}

} // namespace app
