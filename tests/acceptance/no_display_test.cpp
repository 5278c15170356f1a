// A start without a graphical display: a plain message and exit code 1 in place of the toolkit's
// abort, and nothing written; a platform chosen by hand still starts.
#include "common/process_wait.h"
#include "common/temp_dir.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

struct Started {
    int code;
    QString err;
    bool catalogue;
};

// The program copied into a fresh folder, started with `env` over an environment that has no
// display and no platform of its own, and waited for up to `ms`.
Started startWithout(const QStringList& args, const QProcessEnvironment& extra, int ms)
{
    TempDir install;
    test::RuntimeDir runtime;
    fs::copy_file(test::ProgramPath(), install.file("strumbook"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(extra);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QString::fromStdString(install.dir()));
    p.start(QString::fromStdString(install.file("strumbook")), args);
    EXPECT_TRUE(p.waitForStarted(5000));
    const bool ended = p.waitForFinished(ms);
    const bool catalogue = test::waitFor([&] { return fs::exists(install.file("Groop.xml")); }, ended ? 0 : 10000);
    if (!ended)
        test::stop(p);
    return {ended ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError()), catalogue};
}

} // namespace

TEST(NoDisplay, TheProgramSaysItNeedsADisplayAndWritesNothing)
{
    const Started s = startWithout({}, {}, 10000);
    EXPECT_EQ(s.code, 1);
    EXPECT_EQ(s.err.toStdString(),
              "strumbook: нет графического дисплея (переменные DISPLAY и WAYLAND_DISPLAY пусты).\n"
              "Strumbook — программа с окнами: запустите её в графическом сеансе. "
              "Для командной строки есть strumbook-cli.\n");
    EXPECT_FALSE(s.catalogue);
}

TEST(NoDisplay, APlatformChosenByHandStarts)
{
    QProcessEnvironment offscreen;
    offscreen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const struct {
        const char* what;
        QStringList args;
        QProcessEnvironment env;
    } cases[] = {
        {"QT_QPA_PLATFORM", {}, offscreen},
        {"-platform", {QStringLiteral("-platform"), QStringLiteral("offscreen")}, {}},
    };
    for (const auto& c : cases) {
        const Started s = startWithout(c.args, c.env, 1500);
        EXPECT_EQ(s.code, -1) << c.what << ": it ended: " << s.err.toStdString();
        EXPECT_TRUE(s.catalogue) << c.what;
    }
}
