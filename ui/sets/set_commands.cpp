/*
 * Builds the menu items that put the current song into a chosen set or into favourites, and the
 * steps they share: refusing when the sets file is damaged, picking or creating the target set,
 * and checking a typed name.
 */
#include "ui/sets/set_commands.h"

#include "ui/common/cp1251.h"
#include "ui/common/menu_command.h"
#include "ui/common/prompts.h"

#include <QAction>
#include <QMenu>

namespace ui {

namespace {

QString fromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

} // namespace

void AddSongToSetItems(Prompts& prompts, store::SetList& sets, QMenu* menu, QWidget* window, CurrentSong song,
                       const char* setName, const char* favouriteName)
{
    QAction* toSet = MakeMenuItem(menu, setName, QStringLiteral("В сборник..."), QKeySequence(Qt::CTRL | Qt::Key_B), {});
    QAction* favourite = MakeMenuItem(menu, favouriteName, QStringLiteral("В избранное"),
                                      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B), {});
    using Command = void (*)(Prompts&, store::SetList&, QWidget*, const store::SetSong&);
    // Both items share one handler body and differ only in the command pointer; the song is read
    // when the action fires, not when the menu is built.
    for (const auto& [action, command] : {std::pair<QAction*, Command>{toSet, &AddToChosenSet}, {favourite, &AddToFavourites}})
        QObject::connect(action, &QAction::triggered, window, [&prompts, &sets, window, song, command = command] {
            RunShowingEngineErrors(prompts, window, [&] {
                const store::SetSong s = song();
                if (s.title.empty())
                    prompts.Warning(window, QStringLiteral("Выберите песню!"));
                else
                    command(prompts, sets, window, s);
            });
        });
}

void AddSongToSetItems(Prompts& prompts, store::SetList& sets, QMenu* menu, QWidget* window, CurrentSong song)
{
    AddSongToSetItems(prompts, sets, menu, window, std::move(song), "ToSet1", "ToFavourites1");
}

std::optional<std::string> TypedSetName(Prompts& prompts, QWidget* window, const QString& typed)
{
    // A name is kept only if FromQ and then ToQ give back the same text, so a character that would
    // not survive the conversion is refused rather than stored altered.
    if (ToQ(FromQ(typed)) != typed) {
        prompts.Warning(window, QString::fromUtf8(store::kSetNameCodePage));
        return std::nullopt;
    }
    return FromQ(typed);
}

bool ReportDamagedSets(Prompts& prompts, store::SetList& sets, QWidget* window)
{
    // The error shows only when TakeDamageReport returns true, but the result depends on Damage()
    // alone, so later calls keep refusing while the file stays damaged.
    if (sets.TakeDamageReport())
        prompts.Error(window, QStringLiteral("Файл сборников \"") + QString::fromStdString(sets.Path())
                                  + QStringLiteral("\" повреждён и оставлен как есть; сборники не сохраняются.\n")
                                  + QString::fromStdString(sets.Damage()));
    return !sets.Damage().empty();
}

void AddToChosenSet(Prompts& prompts, store::SetList& sets, QWidget* window, const store::SetSong& song)
{
    if (ReportDamagedSets(prompts, sets, window))
        return;
    const std::vector<std::string> targets = sets.Targets();
    QStringList items;
    for (const std::string& name : targets)
        items << ToQ(name);
    // The extra last item has index targets.size(); the check below accepts 0 up to that value, so
    // picking it leads to the new-set branch.
    items << QStringLiteral("Новый сборник...");
    const std::optional<int> chosen = prompts.ChooseFromList(window, QStringLiteral("В сборник"), items);
    if (!chosen || *chosen < 0 || *chosen > static_cast<int>(targets.size()))
        return;
    std::string name;
    if (*chosen < static_cast<int>(targets.size())) {
        name = targets[static_cast<size_t>(*chosen)];
    } else {
        const std::optional<QString> typed
            = prompts.AskText(window, QStringLiteral("Новый сборник"), QStringLiteral("Название сборника:"));
        if (!typed)
            return;
        const std::optional<std::string> typedName = TypedSetName(prompts, window, *typed);
        if (!typedName)
            return;
        name = *typedName;
        // A non-empty string from Create is the reason, decoded as UTF-8 for the warning.
        if (const std::string problem = sets.Create(name); !problem.empty()) {
            prompts.Warning(window, fromUtf8(problem));
            return;
        }
    }
    // A set that turns out to be the favourites set goes through AddToFavourites, so its damage
    // check and duplicate message apply.
    if (sets.Find(name) && sets.Find(name)->name == store::FavouritesName())
        AddToFavourites(prompts, sets, window, song);
    else
        sets.Add(name, song);
}

void AddToFavourites(Prompts& prompts, store::SetList& sets, QWidget* window, const store::SetSong& song)
{
    if (ReportDamagedSets(prompts, sets, window))
        return;
    // AddFavourite returning false is reported as the song already being there, as information
    // rather than an error.
    if (!sets.AddFavourite(song))
        prompts.Information(window, QStringLiteral("Песня «") + ToQ(song.group + " - " + song.title)
                                        + QStringLiteral("» уже в избранном."));
}

} // namespace ui
