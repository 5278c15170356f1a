#include "ui/sets/set_commands.h"

#include "ui/common/cp1251.h"
#include "ui/common/menu_command.h"
#include "ui/common/prompts.h"
#include "ui/main/main_window.h"
#include "ui/common/list_box.h"
#include "ui/sets/sets_window.h"

#include <QAction>
#include <QMenu>

namespace ui {

namespace {

QString fromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

void addItems(TForm1& form1, QMenu* menu, QWidget* window, CurrentSong song, const char* setName, const char* favouriteName)
{
    QAction* toSet = MakeMenuItem(menu, setName, QStringLiteral("В сборник..."), QKeySequence(Qt::CTRL | Qt::Key_B), {});
    QAction* favourite = MakeMenuItem(menu, favouriteName, QStringLiteral("В избранное"),
                                      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B), {});
    using Command = void (*)(TForm1&, QWidget*, const store::SetSong&);
    for (const auto& [action, command] : {std::pair<QAction*, Command>{toSet, &AddToChosenSet}, {favourite, &AddToFavourites}})
        QObject::connect(action, &QAction::triggered, window, [&form1, window, song, command = command] {
            RunShowingEngineErrors(form1.prompts(), window, [&] {
                const store::SetSong s = song();
                if (s.title.empty())
                    form1.prompts().Warning(window, QStringLiteral("Выберите песню!"));
                else
                    command(form1, window, s);
            });
        });
}

} // namespace

void AddSongToSetItems(TForm1& form1, QMenu* menu, QWidget* window, CurrentSong song)
{
    addItems(form1, menu, window, std::move(song), "ToSet1", "ToFavourites1");
}

std::optional<std::string> TypedSetName(TForm1& form1, QWidget* window, const QString& typed)
{
    if (ToQ(FromQ(typed)) != typed) {
        form1.prompts().Warning(window, QString::fromUtf8(store::kSetNameCodePage));
        return std::nullopt;
    }
    return FromQ(typed);
}

bool ReportDamagedSets(TForm1& form1, QWidget* window)
{
    store::SetList& sets = form1.Sets();
    if (sets.TakeDamageReport())
        form1.prompts().Error(window, QStringLiteral("Файл сборников \"") + QString::fromStdString(sets.Path())
                                          + QStringLiteral("\" повреждён и оставлен как есть; сборники не сохраняются.\n")
                                          + QString::fromStdString(sets.Damage()));
    return !sets.Damage().empty();
}

void AddToChosenSet(TForm1& form1, QWidget* window, const store::SetSong& song)
{
    if (ReportDamagedSets(form1, window))
        return;
    store::SetList& sets = form1.Sets();
    const std::vector<std::string> targets = sets.Targets();
    QStringList items;
    for (const std::string& name : targets)
        items << ToQ(name);
    items << QStringLiteral("Новый сборник...");
    const std::optional<int> chosen = form1.prompts().ChooseFromList(window, QStringLiteral("В сборник"), items);
    if (!chosen || *chosen < 0 || *chosen > static_cast<int>(targets.size()))
        return;
    std::string name;
    if (*chosen < static_cast<int>(targets.size())) {
        name = targets[static_cast<size_t>(*chosen)];
    } else {
        const std::optional<QString> typed
            = form1.prompts().AskText(window, QStringLiteral("Новый сборник"), QStringLiteral("Название сборника:"));
        if (!typed)
            return;
        const std::optional<std::string> typedName = TypedSetName(form1, window, *typed);
        if (!typedName)
            return;
        name = *typedName;
        if (const std::string problem = sets.Create(name); !problem.empty()) {
            form1.prompts().Warning(window, fromUtf8(problem));
            return;
        }
    }
    if (sets.Find(name) && sets.Find(name)->name == store::FavouritesName())
        AddToFavourites(form1, window, song);
    else
        sets.Add(name, song);
}

void AddToFavourites(TForm1& form1, QWidget* window, const store::SetSong& song)
{
    if (ReportDamagedSets(form1, window))
        return;
    if (!form1.Sets().AddFavourite(song))
        form1.prompts().Information(window, QStringLiteral("Песня «") + ToQ(song.group + " - " + song.title)
                                                + QStringLiteral("» уже в избранном."));
}

void AddMainSetItems(TForm1& form1, QMenu* menu)
{
    menu->addSeparator();
    QAction* sets = MakeMenuItem(menu, "NSets", QStringLiteral("Сборники..."), QKeySequence(Qt::Key_F7), {});
    QObject::connect(sets, &QAction::triggered, &form1, [&form1] {
        RunShowingEngineErrors(form1.prompts(), &form1, [&form1] { SetsWindow(form1).ShowSets(); });
    });
    addItems(form1, menu, &form1, [&form1]() -> store::SetSong {
        const int index = form1.ListBox1->ItemIndex();
        if (form1.CurrentGroup == kNoGroup || !form1.N2->isEnabled() || index < 0)
            return {};
        return {form1.CurrentGroup, FromQ(form1.ListBox1->Item(index))};
    }, "NToSet", "NFavourite");
    // Adding works on a song, as Back's level has them.
    for (const char* name : {"NToSet", "NFavourite"}) {
        QAction* a = form1.findChild<QAction*>(QString::fromLatin1(name));
        a->setEnabled(form1.N2->isEnabled());
        QObject::connect(form1.N2, &QAction::changed, a, [a, &form1] { a->setEnabled(form1.N2->isEnabled()); });
    }
}

} // namespace ui
