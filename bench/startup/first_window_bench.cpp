// Nothing on screen after the start: from process start to the first paint of the about window,
// against the toolkit's floor (a bare window of the same size in a bare program), pairs
// interleaved; and from process start to the filled main window on screen, beside the start
// that reads the catalogue before any window (as the program did).
//
//   first_window_bench CATALOGUE_FOLDER [--pairs N] [--expect-groups N]
//
// Each figure is a fresh process: the driver starts itself as a child for every run.
#include "app/application.h"
#include "app/start.h"
#include "ui/common/list_box.h"
#include "ui/common/prompts.h"
#include "ui/main/main_window.h"

#include <QApplication>
#include <QDialog>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

long long nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Seconds since the driver started this process (steady clock, shared by every process).
double sinceSpawn()
{
    const char* t0 = std::getenv("STRUMBOOK_BENCH_T0");
    return t0 ? static_cast<double>(nowNs() - std::atoll(t0)) / 1e9 : -1;
}

// Notes the first paint of the about window (closing it at once, as an impatient user would)
// and of the main window, then ends the program normally.
class Watcher : public QObject {
public:
    bool eventFilter(QObject* obj, QEvent* e) override
    {
        if (e->type() != QEvent::Paint || !obj->isWidgetType())
            return false;
        QWidget* w = static_cast<QWidget*>(obj)->window();
        if (w->objectName() == QLatin1String("Form5") && aboutAt_ < 0) {
            aboutAt_ = sinceSpawn();
            QTimer::singleShot(0, w, [w] { static_cast<QDialog*>(w)->reject(); });
        } else if (w->objectName() == QLatin1String("Form1") && mainAt_ < 0) {
            mainAt_ = sinceSpawn();
            auto* list = w->findChild<ui::TListBox*>(QStringLiteral("ListBox1"));
            std::printf("groups %d\n", list ? list->Count() : -1);
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        } else if (w->objectName() == QLatin1String("Floor") && aboutAt_ < 0) {
            aboutAt_ = sinceSpawn();
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
        return false;
    }
    ~Watcher() override { std::printf("about %.6f\nmain %.6f\n", aboutAt_, mainAt_); }

private:
    double aboutAt_ = -1, mainAt_ = -1;
};

int child(const std::string& mode, int argc, char** argv)
{
    if (mode == "floor") {
        QApplication app(argc, argv);
        Watcher watcher;
        app.installEventFilter(&watcher);
        QWidget w;
        w.setObjectName(QStringLiteral("Floor"));
        w.setFixedSize(417, 273);
        w.show();
        return app.exec();
    }
    std::string dir = argv[3];
    if (dir.back() != '/')
        dir += '/';
    if (mode == "program") {
        // The program's own start, locks and all, over the catalogue folder.
        app::Start start(dir, QString::fromLocal8Bit(argv[4]));
        if (!start.First())
            return 3;
        QApplication app(argc, argv);
        app::PrepareToolkit();
        Watcher watcher;
        app.installEventFilter(&watcher);
        return start.Run();
    }
    // "reading first": the catalogue read while the main window is created, before any window.
    QApplication app(argc, argv);
    app::PrepareToolkit();
    Watcher watcher;
    app.installEventFilter(&watcher);
    ui::QtPrompts prompts;
    app::Windows windows(prompts, dir);
    windows.main().show();
    const int rc = QApplication::exec();
    windows.main().FormDestroy();
    return rc;
}

struct Run {
    double about = -1, main = -1;
    int groups = -1;
};

Run spawn(const char* self, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("STRUMBOOK_BENCH_T0"), QString::number(nowNs()));
    p.setProcessEnvironment(env);
    p.start(QString::fromLocal8Bit(self), args);
    p.waitForFinished(300000);
    Run r;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        if (line.startsWith("about "))
            r.about = line.mid(6).toDouble();
        else if (line.startsWith("main "))
            r.main = line.mid(5).toDouble();
        else if (line.startsWith("groups "))
            r.groups = line.mid(7).toInt();
    }
    if (p.exitCode() != 0)
        std::fprintf(stderr, "child %s ended with %d: %s\n", qPrintable(args.join(' ')), p.exitCode(),
                     p.readAllStandardError().constData());
    return r;
}

struct Stats {
    double min, median, max;
};

Stats stats(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

void print(const char* what, const std::vector<double>& figure, const std::vector<double>& floor, const char* floorName)
{
    std::vector<double> ratio;
    for (size_t i = 0; i < figure.size(); ++i)
        ratio.push_back(figure[i] / floor[i]);
    const Stats f = stats(figure), b = stats(floor), r = stats(ratio);
    std::printf("%-22s program %.3f / %.3f / %.3f s; %s %.3f / %.3f / %.3f s; ratio %.2f / %.2f / %.2f (min / median / max)\n",
                what, f.min, f.median, f.max, floorName, b.min, b.median, b.max, r.min, r.median, r.max);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::string(argv[1]) == "--child")
        return child(argv[2], argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CATALOGUE_FOLDER [--pairs N] [--expect-groups N]\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    int pairs = 5, expectGroups = -1;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--pairs")
            pairs = std::atoi(argv[i + 1]);
        else if (std::string(argv[i]) == "--expect-groups")
            expectGroups = std::atoi(argv[i + 1]);
    }
    // A private runtime folder of the benchmark's own, so a running program is not disturbed.
    char tmpl[] = "/tmp/strumbook-bench-XXXXXX";
    const QString runtime = QString::fromLocal8Bit(mkdtemp(tmpl));

    std::vector<double> floorFirst, programFirst, programMain, oldFirst, oldMain;
    bool ok = true;
    for (int i = 0; i < pairs; ++i) {
        const Run floor = spawn(argv[0], {"--child", "floor"});
        const Run program = spawn(argv[0], {"--child", "program", dir, runtime});
        const Run old = spawn(argv[0], {"--child", "reading-first", dir});
        ok = ok && floor.about > 0 && program.about > 0 && program.main > 0 && old.about > 0 && old.main > 0;
        if (expectGroups >= 0 && (program.groups != expectGroups || old.groups != expectGroups)) {
            std::fprintf(stderr, "main list holds %d groups (reading first: %d), expected %d\n", program.groups,
                         old.groups, expectGroups);
            ok = false;
        }
        floorFirst.push_back(floor.about);
        programFirst.push_back(program.about);
        programMain.push_back(program.main);
        oldFirst.push_back(old.about);
        oldMain.push_back(old.main);
    }
    rmdir(runtime.toLocal8Bit().constData());
    if (!ok) {
        std::fprintf(stderr, "a run did not reach the screen\n");
        return 1;
    }
    std::printf("pairs %d, catalogue %s, platform %s\n", pairs, argv[1],
                qEnvironmentVariableIsSet("QT_QPA_PLATFORM") ? qgetenv("QT_QPA_PLATFORM").constData() : "offscreen");
    print("first window on screen", programFirst, floorFirst, "bare window");
    print("  reading first", oldFirst, floorFirst, "bare window");
    print("main list on screen", programMain, oldMain, "reading first");
    const Stats f = stats(programFirst);
    std::printf("first window within 0.2 s: %s (median %.3f s)\n", f.median <= 0.2 ? "yes" : "NO", f.median);
    return 0;
}
