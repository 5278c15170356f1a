// Strumbook: a catalogue of song texts with chords.
#include "app/application.h"
#include "app/start.h"
#include "store/catalogue_home.h"

#include <QApplication>

#include <filesystem>
#include <iostream>

int main(int argc, char** argv)
{
    const store::CatalogueHome home = app::ChooseCatalogueFolder(app::ExecutableDir());
    if (home.dir.empty())
        return app::TellCannotStart(home.error, argc, argv);
    const std::string noDisplay = app::NoDisplayMessage(argc, argv);
    std::error_code ec;
    // Nothing runs over a folder that is not there yet, and without a display nothing is made.
    if (!noDisplay.empty() && !std::filesystem::exists(home.dir, ec)) {
        std::cerr << noDisplay;
        return 1;
    }
    if (const std::string problem = store::PrepareCatalogueHome(home); !problem.empty())
        return app::TellCannotStart(problem, argc, argv);

    app::Start start(home.dir);
    if (!start.First() && !start.BusyText().empty())
        return start.TellBusy(argc, argv);
    if (!start.First()) {
        // A later start: no window, no table, no file; just wake the running instance.
        return start.WakeRunning(argc, argv);
    }
    if (!noDisplay.empty()) {
        std::cerr << noDisplay;
        return 1;
    }

    QApplication application(argc, argv);
    app::PrepareToolkit();

    return start.Run();
}
