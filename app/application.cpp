#include "app/application.h"

#include "paint/fonts.h"
#include "store/catalogue_home.h"
#include "ui/dialogs/new_group_dialog.h"
#include "ui/dialogs/song_details_dialog.h"
#include "ui/dialogs/sorted_combo_box.h"
#include "ui/main/about_window.h"
#include "ui/main/main_window.h"
#include "ui/maintenance/reindex_window.h"
#include "ui/maintenance/update_builder_window.h"
#include "ui/maintenance/update_installer_window.h"
#include "ui/text/text_window.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QTranslator>

#include <filesystem>
#include <string_view>

namespace app {

Windows::Windows(ui::Prompts& prompts, const std::string& appDir, CatalogueLoad load)
    : form1_(std::make_unique<ui::TForm1>(
        prompts, appDir, load == CatalogueLoad::Now ? ui::TForm1::Load::Now : ui::TForm1::Load::InBackground))
{
    // Main window first; the others find it set up.
    form2_ = std::make_unique<ui::TForm2>(form1_->catalogue(), form1_->prompts(), *form1_, form1_.get());
    form1_->Form2 = form2_.get();
    form3_ = std::make_unique<ui::TForm3>(*form1_, form1_.get());
    form1_->Form3 = form3_.get();
    form1_->AlbumChoices = form3_->ComboBox2;
    form4_ = std::make_unique<ui::TForm4>(*form1_, form1_.get());
    form1_->Form4 = form4_.get();
    form5_ = std::make_unique<ui::TForm5>(form1_.get());
    form1_->Form5 = form5_.get();
    form6_ = std::make_unique<ui::TForm6>(form1_->catalogue(), form1_->prompts(), *form1_, form1_.get());
    form1_->Form6 = form6_.get();
    form7_ = std::make_unique<ui::TForm7>(form1_->catalogue(), form1_->prompts(), *form1_, form1_.get());
    form1_->Form7 = form7_.get();
    form8_ = std::make_unique<ui::TForm8>(form1_->catalogue(), form1_->prompts(), *form1_, form1_.get());
    form1_->Form8 = form8_.get();
    // Every window exists: from here on only the worker touches the tables until it is done.
    if (load == CatalogueLoad::InBackground)
        form1_->LoadCatalogueInBackground();
}

Windows::~Windows()
{
    form8_.reset();
    form7_.reset();
    form6_.reset();
    form5_.reset();
    form4_.reset();
    form3_.reset();
    form2_.reset();
}

void Windows::BringMainWindowForward()
{
    // While the catalogue loads the main window waits for it; the about window comes forward.
    if (form1_->CatalogueLoading()) {
        if (form5_ && form5_->isVisible()) {
            form5_->raise();
            form5_->activateWindow();
        }
        return;
    }
    QWidget* w = form1_.get();
    w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    w->show();
    w->raise();
    w->activateWindow();
}

std::string ExecutableDir()
{
    // The system's record of our own executable, not the command line.
    if (std::string dir = store::RunningExecutableDir(); !dir.empty())
        return dir;
    return QFile::encodeName(QCoreApplication::applicationDirPath() + QLatin1Char('/')).toStdString();
}

std::string NoDisplayMessage(int argc, char** argv)
{
    for (const char* chosen : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (!qEnvironmentVariableIsEmpty(chosen))
            return {};
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "-platform" || std::string_view(argv[i]) == "--platform")
            return {};
    return "strumbook: нет графического дисплея (переменные DISPLAY и WAYLAND_DISPLAY пусты).\n"
           "Strumbook — программа с окнами: запустите её в графическом сеансе. "
           "Для командной строки есть strumbook-cli.\n";
}

void PrepareToolkit()
{
    // The application title only: a display name would be appended to every window's title. It is
    // also the windows' X class, which the desktop entry names in StartupWMClass.
    QCoreApplication::setApplicationName(QStringLiteral("Strumbook"));
    // Lets the desktop match the windows to the menu entry (Wayland's application id).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.strumbook.Strumbook"));
    installFontSubstitutes();
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
}

} // namespace app
