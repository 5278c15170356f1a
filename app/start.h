#pragma once
// The program's start, before and after the toolkit exists: the single-instance locks and the
// catalogue's tidying first, then the windows, the about window at once, and the event loop.

#include "app/single_instance.h"

#include <string>

namespace store {
struct CatalogueHome;
}

namespace ui {
class Prompts;
}

namespace app {

class Start {
public:
    // Takes the user's instance lock and the lock of the catalogue folder `appDir`, and removes
    // what interrupted saves left there. A write over a file-size limit fails with the engine's
    // error from here on instead of killing the program.
    explicit Start(std::string appDir, QString runtimeDir = {});
    // False when a program of this user's runs already, or any program holds the catalogue.
    bool First() const { return first_; }
    // In a later start: what to tell the user when the catalogue is busy with something that has
    // no window to bring forward (the command line's import); empty otherwise.
    std::string BusyText() const;
    // Tells BusyText in a warning box (on the error stream without a display); returns the exit code.
    int TellBusy(int argc, char** argv, ui::Prompts* prompts = nullptr) const;
    // In a later start: wakes the running program where it can be reached, touching nothing
    // else; returns the exit code.
    int WakeRunning(int argc, char** argv);
    // In the first start, once the application object exists: creates the windows, greets the
    // user with the about window while the catalogue loads, runs until the main window closes,
    // then closes the tables. Returns the exit code.
    int Run();

private:
    std::string appDir_;
    SingleInstance instance_;
    bool userFirst_ = false;
    bool first_ = false;
};

// The catalogue's folder for the executable in `executableDir` by the one rule (store/catalogue_home.h).
store::CatalogueHome ChooseCatalogueFolder(const std::string& executableDir);

// Why the program cannot start, `problem` after "Strumbook не может начать работу: ": on the error
// stream, and in an error box as well when there is a display (a start from the menu has no
// terminal). Returns the exit code, 1.
int TellCannotStart(const std::string& problem, int argc, char** argv, ui::Prompts* prompts = nullptr);

} // namespace app
