// Strumbook: a catalogue of song texts with chords.
#include "app/application.h"
#include "app/start.h"

#include <QApplication>

int main(int argc, char** argv)
{
    app::Start start(app::ExecutableDir());
    if (!start.First()) {
        // A later start: no window, no table, no file; just wake the running instance.
        return start.WakeRunning(argc, argv);
    }

    QApplication application(argc, argv);
    app::PrepareToolkit();

    return start.Run();
}
