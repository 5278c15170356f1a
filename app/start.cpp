#include "app/start.h"

#include "app/application.h"
#include "app/termination.h"
#include "store/catalogue_home.h"
#include "store/catalogue_lock.h"
#include "ui/common/prompts.h"
#include "ui/main/main_window.h"

#include <QApplication>

#include <csignal>
#include <iostream>

namespace app {

Start::Start(std::string appDir, QString runtimeDir) : appDir_(std::move(appDir)), instance_(std::move(runtimeDir))
{
    // Past a file-size limit a write then fails with EFBIG, which the writer reports.
    std::signal(SIGXFSZ, SIG_IGN);
    userFirst_ = instance_.TryAcquire();
    first_ = userFirst_ && instance_.HoldCatalogue(appDir_);
    // Nobody else can be saving into a folder we hold.
    if (first_)
        store::RemoveLeftoverTemporaries(instance_.Catalogue());
}

std::string Start::BusyText() const
{
    const store::HolderInfo holder = store::CatalogueHolderInfo(appDir_);
    if (first_ || holder.kind != store::Holder::Import)
        return {};
    if (holder.command.empty() || holder.command == "strumbook-cli import")
        return "Каталог сейчас занят: в него идёт импорт песен из командной строки (strumbook-cli import). "
               "Дождитесь его конца и запустите Strumbook снова.";
    return "Каталог сейчас занят: в него пишет команда " + holder.command + " (процесс " + std::to_string(holder.pid)
           + "). Дождитесь её конца и запустите Strumbook снова.";
}

int Start::TellBusy(int argc, char** argv, ui::Prompts* prompts) const
{
    const std::string text = BusyText();
    if (prompts) {
        prompts->Warning(nullptr, QString::fromStdString(text));
        return 1;
    }
    if (!NoDisplayMessage(argc, argv).empty()) {
        std::cerr << "strumbook: " << text << '\n';
        return 1;
    }
    QApplication application(argc, argv);
    PrepareToolkit();
    ui::QtPrompts real;
    real.Warning(nullptr, QString::fromStdString(text));
    return 1;
}

store::CatalogueHome ChooseCatalogueFolder(const std::string& executableDir)
{
    return store::ChooseCatalogueHome(store::CatalogueHomeFactsFor(executableDir));
}

int TellCannotStart(const std::string& problem, int argc, char** argv, ui::Prompts* prompts)
{
    const std::string text = "Strumbook не может начать работу: " + problem;
    std::cerr << "strumbook: " << text << '\n';
    if (prompts) {
        prompts->Error(nullptr, QString::fromStdString(text));
        return 1;
    }
    if (!NoDisplayMessage(argc, argv).empty())
        return 1;
    QApplication application(argc, argv);
    PrepareToolkit();
    ui::QtPrompts real;
    real.Error(nullptr, QString::fromStdString(text));
    return 1;
}

int Start::WakeRunning(int argc, char** argv)
{
    QCoreApplication core(argc, argv);
    if (!userFirst_)
        instance_.AskRunningToShow();
    else // ours is free, so the holder runs in another environment (or is not ours at all)
        instance_.AskCatalogueHolderToShow(appDir_);
    return 0;
}

int Start::Run()
{
    GracefulTermination termination;
    ui::QtPrompts prompts;
    Windows windows(prompts, appDir_, CatalogueLoad::InBackground);
    instance_.Listen([&windows] { windows.BringMainWindowForward(); });
    // Shows the about window at once; the main window follows when the catalogue is in.
    windows.main().show();
    // A stop asked for while the about window greeted the user has left that loop already.
    const int rc = GracefulTermination::Requested() ? 0 : QApplication::exec();
    windows.main().FormDestroy();
    return rc;
}

} // namespace app
