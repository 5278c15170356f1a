// The titles a window manager shows: what each window carries on a real X server, read with xprop.
#include "app/application.h"
#include "ui/common/prompts.h"
#include "ui/dialogs/new_group_dialog.h"
#include "ui/dialogs/song_details_dialog.h"
#include "ui/main/about_window.h"
#include "ui/main/main_window.h"
#include "ui/maintenance/reindex_window.h"
#include "ui/maintenance/update_builder_window.h"
#include "ui/maintenance/update_installer_window.h"
#include "ui/text/text_window.h"

#include "common/temp_dir.h"
#include "common/process_wait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Set in the copy of this test program that runs its windows on the X server.
constexpr char kChildDisplay[] = "STRUMBOOK_TITLES_DISPLAY";

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// A private X server for one test, on a display number it picks itself.
class XServer {
public:
    XServer()
    {
        process_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                QStringLiteral("-screen"), QStringLiteral("0"),
                                                QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                                                QStringLiteral("tcp")});
        if (!process_.waitForStarted(5000))
            return;
        QElapsedTimer t;
        t.start();
        while (!process_.canReadLine() && t.elapsed() < 10000)
            process_.waitForReadyRead(200);
        const QString number = QString::fromLatin1(process_.readLine()).trimmed();
        if (!number.isEmpty())
            display_ = QLatin1Char(':') + number;
    }
    ~XServer()
    {
        process_.terminate();
        if (!process_.waitForFinished(3000))
            process_.kill();
    }
    QString display() const { return display_; }

private:
    QProcess process_;
    QString display_;
};

QString run(const QString& display, const QString& program, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The window's _NET_WM_NAME, which window managers show; empty when the window has none.
QString netWmName(const QString& display, unsigned long window)
{
    const QString out = run(display, QStringLiteral("xprop"),
                            {QStringLiteral("-id"), QStringLiteral("0x") + QString::number(window, 16),
                             QStringLiteral("-notype"), QStringLiteral("_NET_WM_NAME")});
    static const QRegularExpression value(QStringLiteral("^_NET_WM_NAME = \"(.*)\"\\s*$"));
    const QRegularExpressionMatch m = value.match(out);
    if (!m.hasMatch())
        return {};
    return m.captured(1).replace(QStringLiteral("\\\""), QStringLiteral("\"")).replace(QStringLiteral("\\\\"),
                                                                                        QStringLiteral("\\"));
}

// The server's top-level windows that carry a title, by title.
QMap<QString, unsigned long> topLevelWindows(const QString& display)
{
    const QString tree = run(display, QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
    static const QRegularExpression id(QStringLiteral("^\\s+(0x[0-9a-f]+)\\s"), QRegularExpression::MultilineOption);
    QMap<QString, unsigned long> windows;
    for (auto it = id.globalMatch(tree); it.hasNext();) {
        const unsigned long window = it.next().captured(1).mid(2).toULong(nullptr, 16);
        const QString name = netWmName(display, window);
        if (!name.isEmpty())
            windows.insert(name, window);
    }
    return windows;
}

QStringList topLevelTitles(const QString& display) { return topLevelWindows(display).keys(); }

// The class half of the window's WM_CLASS, by which docks and menus tie it to a desktop entry.
QString windowClass(const QString& display, unsigned long window)
{
    const QString out = run(display, QStringLiteral("xprop"),
                            {QStringLiteral("-id"), QStringLiteral("0x") + QString::number(window, 16),
                             QStringLiteral("-notype"), QStringLiteral("WM_CLASS")});
    static const QRegularExpression value(QStringLiteral("^WM_CLASS = \"[^\"]*\", \"([^\"]*)\"\\s*$"));
    return value.match(out).captured(1);
}

// The StartupWMClass of the program's desktop entry.
QString entryWindowClass()
{
    QFile entry(QStringLiteral(STRUMBOOK_DESKTOP_ENTRY));
    if (!entry.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression line(QStringLiteral("^StartupWMClass=(.*)$"), QRegularExpression::MultilineOption);
    return line.match(QString::fromUtf8(entry.readAll())).captured(1);
}

// The windows of this process as the program builds them, shown one by one on the X server.
void checkEveryWindowInThisProcess(const QString& display)
{
    app::PrepareToolkit();
    TempDir dir;
    ui::QtPrompts prompts;
    app::Windows windows(prompts, dir.dir());
    ui::TForm1& main = windows.main();
    auto titleOf = [&](QWidget* w) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w)) << w->objectName().toStdString();
        return netWmName(display, static_cast<unsigned long>(w->winId())).toStdString();
    };

    // The main window greets with the about window before it can be used.
    std::string about;
    QTimer::singleShot(0, [&] {
        QWidget* greeting = QApplication::activeModalWidget();
        ASSERT_NE(greeting, nullptr);
        about = titleOf(greeting);
        greeting->close();
    });
    main.show();
    QTest::qWait(200);
    EXPECT_EQ(about, "О программе");
    EXPECT_EQ(titleOf(&main), "Strumbook 1.4 Final");

    // Each dialog with the caption its opener gives it.
    main.Form2->setWindowTitle(U("ДОРОГА"));
    main.Form3->setWindowTitle(U("ВЕТЕР"));
    struct Shown {
        QWidget* window;
        const char* title;
    };
    const Shown dialogs[] = {
        {main.Form2, "ДОРОГА"},
        {main.Form3, "ВЕТЕР"},
        {main.Form4, "Новая группа"},
        {main.Form6, "Установка обновления из файла"},
        {main.Form7, "Создание обновления"},
        {main.Form8, "Реиндексация Базы"},
    };
    for (const Shown& s : dialogs) {
        s.window->show();
        EXPECT_EQ(titleOf(s.window), s.title) << s.window->objectName().toStdString();
        s.window->hide();
    }

    // Every kind of message box.
    const std::pair<ui::MessageKind, const char*> boxes[] = {
        {ui::MessageKind::Warning, "Предупреждение"},
        {ui::MessageKind::Confirmation, "Подтверждение"},
        {ui::MessageKind::Information, "Информация"},
        {ui::MessageKind::Error, "Ошибка"},
    };
    for (const auto& [kind, title] : boxes) {
        std::string shown;
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            shown = titleOf(box);
            box->close();
        });
        prompts.Message(&main, kind, U("Текст"), ui::MessageButtons::Ok);
        EXPECT_EQ(shown, title);
    }
    main.FormDestroy();
}

} // namespace

TEST(WindowTitles, TheProgramsWindowsCarryExactlyTheirCaptions)
{
    XServer x;
    ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";
    TempDir install;
    TempDir runtime;
    ::chmod(runtime.dir().c_str(), 0700);
    fs::copy_file(test::ProgramPath(), install.file("strumbook"));

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), x.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime.dir()).chopped(1));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(QString::fromStdString(install.dir()));
    program.start(QString::fromStdString(install.file("strumbook")), {});
    ASSERT_TRUE(program.waitForStarted(5000));

    // At start the about window greets; the main window waits behind it, made but not yet shown.
    QStringList titles;
    test::waitFor([&] {
        titles = topLevelTitles(x.display());
        return titles.contains(U("О программе")) && titles.contains(U("Strumbook 1.4 Final"));
    }, 15000, 100);
    const std::string seen = titles.join(" | ").toStdString();
    EXPECT_TRUE(titles.contains(U("О программе"))) << seen;
    EXPECT_TRUE(titles.contains(U("Strumbook 1.4 Final"))) << seen;
    for (const QString& t : titles)
        EXPECT_FALSE(t.endsWith(U(" — Strumbook"))) << seen;
    // The desktop entry names the main window's class, so a dock shows the two as one.
    const QString entryClass = entryWindowClass();
    EXPECT_FALSE(entryClass.isEmpty()) << "no StartupWMClass in " STRUMBOOK_DESKTOP_ENTRY;
    EXPECT_EQ(windowClass(x.display(), topLevelWindows(x.display()).value(U("Strumbook 1.4 Final"))).toStdString(),
              entryClass.toStdString());
    test::stop(program);
}

TEST(WindowTitles, EveryDialogAndMessageBoxCarriesExactlyItsCaption)
{
    if (qEnvironmentVariableIsSet(kChildDisplay)) {
        checkEveryWindowInThisProcess(qEnvironmentVariable(kChildDisplay));
        return;
    }
    // The windows need the X server's platform, which this process did not start with: a copy of
    // this test program runs them there.
    XServer x;
    ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), x.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QString::fromLatin1(kChildDisplay), x.display());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=WindowTitles.EveryDialogAndMessageBoxCarriesExactlyItsCaption")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString out = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
}
