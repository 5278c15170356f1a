// Strumbook: a catalogue of song texts with chords.
#include "app/application.h"
#include "app/single_instance.h"
#include "app/termination.h"

#include "ui/common/prompts.h"
#include "ui/main/main_window.h"

#include <QApplication>

int main(int argc, char** argv)
{
    app::SingleInstance instance;
    if (!instance.TryAcquire()) {
        // A later start: no window, no table, no file; just wake the running instance.
        QCoreApplication core(argc, argv);
        instance.AskRunningToShow();
        return 0;
    }

    QApplication application(argc, argv);
    app::PrepareToolkit();

    app::GracefulTermination termination;
    ui::QtPrompts prompts;
    app::Windows windows(prompts, app::ExecutableDir());
    instance.Listen([&windows] { windows.BringMainWindowForward(); });
    windows.main().show();
    // A stop asked for while the about window greeted the user has left that loop already.
    const int rc = app::GracefulTermination::Requested() ? 0 : QApplication::exec();
    windows.main().FormDestroy();
    return rc;
}
