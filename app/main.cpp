// Strumbook: a catalogue of song texts with chords.
#include "app/application.h"
#include "app/start.h"

#include <QApplication>

#include <iostream>

int main(int argc, char** argv)
{
    app::Start start(app::ExecutableDir());
    if (!start.First() && !start.BusyText().empty())
        return start.TellBusy(argc, argv);
    if (!start.First()) {
        // A later start: no window, no table, no file; just wake the running instance.
        return start.WakeRunning(argc, argv);
    }
    if (const std::string message = app::NoDisplayMessage(argc, argv); !message.empty()) {
        std::cerr << message;
        return 1;
    }

    QApplication application(argc, argv);
    app::PrepareToolkit();

    return start.Run();
}
