// Writes a large, deterministic catalogue (Groop.xml, Soong.xml, AlboomList.xml) through the
// table engine itself, so the files are exactly what the program writes.
//
//   make_catalogue <folder> [--songs N] [--groups N] [--seed N]

#include "store/catalogue.h"
#include "song/codepage.h"
#include "store/dataset.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "rng.h"

using store::TClientDataSet;

namespace {


// Word lists are UTF-8 here and converted to 1251 bytes when stored.
const char* const kGroupAdjectives[] = {
    "Чёрные", "Белые", "Красные", "Синие", "Зелёные", "Серебряные", "Золотые", "Железные", "Стальные",
    "Весёлые", "Грустные", "Ночные", "Дневные", "Северные", "Южные", "Лесные", "Морские", "Горные",
    "Дикие", "Тихие", "Громкие", "Старые", "Новые", "Молодые", "Вечные", "Дальние", "Ближние",
    "Звёздные", "Лунные", "Солнечные", "Снежные", "Огненные", "Ледяные", "Хрустальные", "Бумажные",
    "Деревянные", "Каменные", "Медные", "Летучие", "Бродячие", "Небесные", "Подземные", "Уличные",
    "Городские", "Сельские", "Быстрые", "Сонные", "Пьяные", "Трезвые", "Честные", "Странные",
    "Последние", "Первые", "Забытые", "Живые", "Добрые", "Злые", "Гордые", "Смелые", "Рыжие",
    "Седые", "Босые", "Крылатые", "Туманные", "Осенние", "Весенние", "Летние", "Зимние", "Алые", "Голубые",
};
// Each of these is joined with each adjective above in makeGroupNames, giving the first block of
// candidate group names.
const char* const kGroupNouns[] = {
    "Вороны", "Волки", "Ветра", "Дожди", "Камни", "Птицы", "Звёзды", "Корабли", "Поезда", "Мосты",
    "Берега", "Города", "Дороги", "Реки", "Леса", "Горы", "Огни", "Тени", "Сны", "Песни",
    "Струны", "Гитары", "Барабаны", "Колокола", "Ключи", "Двери", "Окна", "Крыши", "Стены", "Сады",
    "Цветы", "Листья", "Травы", "Облака", "Туманы", "Снега", "Пески", "Моря", "Острова", "Маяки",
    "Паруса", "Якоря", "Солдаты", "Матросы", "Пилоты", "Странники", "Бродяги", "Монахи", "Короли",
    "Рыцари", "Пираты", "Гусары", "Казаки", "Студенты", "Механики", "Часовщики", "Почтальоны",
    "Художники", "Поэты", "Братья", "Сёстры", "Друзья", "Соседи", "Медведи", "Лисы", "Кошки",
    "Псы", "Журавли", "Чайки", "Сороки",
};
// Each first name is joined with each surname below, giving the second block of candidate group
// names after the adjective and noun pairs.
const char* const kFirstNames[] = {
    "Александр", "Алексей", "Андрей", "Борис", "Вадим", "Валерий", "Василий", "Виктор", "Владимир",
    "Геннадий", "Григорий", "Дмитрий", "Евгений", "Егор", "Иван", "Игорь", "Илья", "Кирилл",
    "Константин", "Леонид", "Михаил", "Николай", "Олег", "Павел", "Пётр", "Роман", "Сергей",
    "Степан", "Юрий", "Яков", "Анна", "Елена", "Жанна", "Ирина", "Мария", "Наталья", "Ольга",
    "Светлана", "Татьяна", "Юлия",
};
const char* const kSurnames[] = {
    "Иванов", "Петров", "Сидоров", "Смирнов", "Кузнецов", "Попов", "Васильев", "Соколов", "Михайлов",
    "Новиков", "Фёдоров", "Морозов", "Волков", "Алексеев", "Лебедев", "Семёнов", "Егоров", "Павлов",
    "Козлов", "Степанов", "Николаев", "Орлов", "Андреев", "Макаров", "Никитин", "Захаров", "Зайцев",
    "Соловьёв", "Борисов", "Яковлев", "Григорьев", "Романов", "Воробьёв", "Сергеев", "Кузьмин",
    "Фролов", "Александров", "Дмитриев", "Королёв", "Гусев", "Киселёв", "Ильин", "Максимов", "Поляков",
    "Сорокин", "Виноградов", "Ковалёв", "Белов", "Медведев", "Антонов",
};
// The adjectives and nouns here feed songTitle's two-word titles, and the nouns alone its one-word
// titles.
const char* const kTitleAdjectives[] = {
    "Ночная", "Старая", "Последняя", "Первая", "Белая", "Чёрная", "Тихая", "Дальняя", "Лесная",
    "Морская", "Осенняя", "Весенняя", "Зимняя", "Летняя", "Вечная", "Светлая", "Горькая", "Сладкая",
    "Солдатская", "Дорожная", "Золотая", "Серебряная", "Пустая", "Забытая", "Родная",
};
const char* const kTitleNouns[] = {
    "дорога", "песня", "звезда", "река", "весна", "осень", "зима", "ночь", "любовь", "разлука",
    "встреча", "станция", "улица", "площадь", "гитара", "струна", "тропа", "граница", "застава",
    "колыбельная", "баллада", "молитва", "память", "печаль", "радость",
};
// These already follow "о" in its case, because songTitle puts them straight after "Песня о ".
const char* const kAboutNouns[] = {
    "друге", "доме", "море", "небе", "войне", "мире", "дороге", "маме", "городе", "поезде",
    "дожде", "ветре", "снеге", "солнце", "луне", "лете", "юности", "родине", "любви", "гитаре",
};
// Albums are drawn from this list per group; main skips a name drawn twice for the same group.
const char* const kAlbumWords[] = {
    "Начало", "Дорога домой", "Ночной полёт", "Live", "Лучшее", "Избранное", "Акустика",
    "Звёздный час", "Под небом", "Город", "Времена года", "Возвращение", "Перекрёсток",
    "Тишина", "Электричество", "Огонь и лёд", "Сны наяву", "Двадцать лет", "На краю", "Эхо",
    "Письма", "Другая сторона", "Песни о главном", "Прощание", "Полнолуние",
};
const char* const kStyles[] = {
    "Армейские", "Афганские", "Бардовская песня", "Джаз", "Классика",
    "Металл", "Панк Рок", "Попса", "Рок", "РЭП",
};
const char* const kChords[] = {
    "Am", "C", "G", "Em", "Dm", "E", "F", "D", "A", "E7", "A7", "Hm", "H7", "G7", "Fm", "Cm", "Gm", "Bb", "Dm7", "Am7",
};
const char* const kLyricWords[] = {
    "я", "ты", "мы", "они", "снова", "опять", "тихо", "долго", "вдаль", "домой", "иду", "пою",
    "жду", "помню", "люблю", "ветер", "дождь", "снег", "солнце", "небо", "звёзды", "ночь", "день",
    "дорога", "река", "берег", "город", "поле", "лес", "гитара", "струна", "песня", "друг", "брат",
    "мама", "сердце", "душа", "время", "годы", "весна", "осень", "зима", "лето", "над", "под", "за",
    "в", "на", "и", "но", "не", "как", "где", "когда", "всё", "ещё", "уже", "никогда", "навсегда",
    "светит", "плачет", "поёт", "зовёт", "ждёт", "горит", "летит", "молчит", "падает", "кружится",
};

// Every string stored in a table passes through this, so the files hold 1251 bytes, never UTF-8.
std::string cp(const std::string& utf8) { return song::Utf8ToCp1251(utf8); }

// Takes 1251 bytes, not UTF-8: UpperChar works on one char, and in 1251 each Cyrillic letter is
// one byte, so the first letter is changed whole.
std::string capitalised(const std::string& cp1251)
{
    std::string s = cp1251;
    if (!s.empty())
        s[0] = song::UpperChar(s[0]);
    return s;
}

// Builds every candidate name, shuffles them with the shared rng, then takes the first `count`.
// When `count` exceeds the candidates, the list is reused with a number appended. With N
// candidates, index N gives the first name plus " 2" and index 2N gives it plus " 3".
std::vector<std::string> makeGroupNames(Rng& rng, size_t count)
{
    std::vector<std::string> all;
    for (const char* a : kGroupAdjectives)
        for (const char* n : kGroupNouns)
            all.push_back(std::string(a) + " " + n);
    for (const char* f : kFirstNames)
        for (const char* s : kSurnames)
            all.push_back(std::string(f) + " " + s);
    // Shuffle, then number repeats only when more groups are asked for than names exist.
    for (size_t i = all.size(); i > 1; --i)
        std::swap(all[i - 1], all[rng.below(i)]);
    std::vector<std::string> out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        std::string name = all[i % all.size()];
        // Only repeats get a number: the first pass through the shuffled list keeps the bare
        // names.
        if (i >= all.size())
            name += " " + std::to_string(i / all.size() + 1);
        out.push_back(cp(name));
    }
    return out;
}

// One draw in four gives "Песня о …" and one in four a single capitalised noun; the other two give
// an adjective and a noun. Nothing keeps titles unique within a group.
std::string songTitle(Rng& rng)
{
    switch (rng.below(4)) {
    case 0:
        return cp(std::string("Песня о ") + rng.pick(kAboutNouns));
    case 1:
        return capitalised(cp(rng.pick(kTitleNouns)));
    default:
        return cp(std::string(rng.pick(kTitleAdjectives)) + " " + rng.pick(kTitleNouns));
    }
}

// Chord lines alternate with lyric lines, CR LF breaks, until the text reaches its length.
std::string songText(Rng& rng)
{
    // Shorter texts are commoner: the smaller of two draws from 1 to 3 KB.
    const size_t target = static_cast<size_t>(std::min(rng.range(1024, 3072), rng.range(1024, 3072)));
    std::string text;
    text.reserve(target + 128);
    int line = 0;
    while (text.size() < target) {
        if (line % 8 == 0 && line > 0)
            text += cp(line % 16 == 0 ? "Припев:" : "Куплет:") + "\r\n";
        const int chords = rng.range(2, 5);
        for (int c = 0; c < chords; ++c) {
            if (c)
                text += "  ";
            text += rng.pick(kChords);
        }
        text += "\r\n";
        const int words = rng.range(4, 8);
        std::string lyric;
        for (int w = 0; w < words; ++w) {
            if (w)
                lyric += " ";
            lyric += rng.pick(kLyricWords);
        }
        // The comma is added to about one line in three, and capitalising comes after conversion
        // so that it works on 1251 bytes.
        text += capitalised(cp(lyric + (rng.below(3) == 0 ? "," : "")));
        text += "\r\n";
        line += 2;
    }
    // The loop usually overshoots, so the cut sets the length exactly to `target`; the text may
    // end inside a line or between CR and LF.
    text.resize(target);
    return text;
}

// The name and year are kept per group, so a song placed on an album takes both from here.
struct Album {
    std::string name;
    std::string year;
};

void usage()
{
    std::fprintf(stderr, "usage: make_catalogue <folder> [--songs N] [--groups N] [--seed N]\n");
}

} // namespace

int main(int argc, char** argv)
{
    std::string folder;
    long songs = 100000;
    // -1 marks "not given"; the default is then derived from `songs` below.
    long groups = -1;
    uint64_t seed = 20240611;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option needs a value after it; an option given last, or a second folder, falls
        // through to usage. strtol turns a non-number into 0.
        if ((a == "--songs" || a == "--groups" || a == "--seed") && i + 1 < argc) {
            const long v = std::strtol(argv[++i], nullptr, 10);
            if (a == "--songs")
                songs = v;
            else if (a == "--groups")
                groups = v;
            else
                seed = static_cast<uint64_t>(v);
        } else if (folder.empty() && a.rfind("--", 0) != 0) {
            folder = a;
        } else {
            usage();
            return 2;
        }
    }
    if (groups < 0)
        groups = songs / 20 > 0 ? songs / 20 : 1; // about twenty songs a group
    if (folder.empty() || songs < 0 || groups < 1) {
        usage();
        return 2;
    }
    ::mkdir(folder.c_str(), 0755);
    if (folder.back() != '/')
        folder += '/';

    // One generator serves every draw in order. The same seed and sizes give the same files, but
    // any added or reordered draw changes everything after it.
    Rng rng{seed};
    try {
        const std::vector<std::string> names = makeGroupNames(rng, static_cast<size_t>(groups));

        TClientDataSet groupTable;
        store::DefineGroupFields(groupTable);
        groupTable.AddIndexDef(store::kGroupIndex, "Groop", true, true); // proves the names unique
        groupTable.CreateDataSet();
        for (const std::string& n : names) {
            groupTable.Insert();
            groupTable.FieldByName("Groop").SetAsString(n);
            groupTable.Post();
        }
        groupTable.SaveToFile(folder + store::kGroupsFile);

        // A few albums per group, each with its year.
        std::vector<std::vector<Album>> albums(names.size());
        TClientDataSet albumTable;
        store::DefineAlbumFields(albumTable);
        albumTable.CreateDataSet();
        for (size_t g = 0; g < names.size(); ++g) {
            // Up to four draws per group, but repeated names are skipped, so a group gets fewer
            // albums. It always gets at least one, since the first draw is never a repeat. Years
            // rise by 1 to 4 with each album kept.
            const int count = rng.range(1, 4);
            int year = rng.range(1965, 2005);
            std::set<std::string> used;
            for (int k = 0; k < count; ++k) {
                std::string name = cp(rng.pick(kAlbumWords));
                if (!used.insert(name).second)
                    continue;
                year += rng.range(1, 4);
                albums[g].push_back({name, std::to_string(year)});
                albumTable.Insert();
                albumTable.FieldByName("Groop").SetAsString(names[g]);
                albumTable.FieldByName("Alboom").SetAsString(name);
                albumTable.FieldByName("Year").SetAsString(std::to_string(year));
                albumTable.Post();
            }
        }
        albumTable.SaveToFile(folder + store::kAlbumsFile);

        // Songs come in the order a user adds them: groups interleaved, some groups far larger.
        std::vector<int> groupStyle(names.size());
        // Each group gets a style index that most of its songs inherit below.
        for (int& s : groupStyle)
            s = static_cast<int>(rng.below(std::size(kStyles)));
        TClientDataSet songTable;
        store::DefineSongFields(songTable);
        songTable.CreateDataSet();
        for (long i = 0; i < songs; ++i) {
            // Every group gets one song first, then a skewed pick favours the earlier groups.
            size_t g = static_cast<size_t>(i) < names.size()
                ? static_cast<size_t>(i)
                : rng.below(rng.below(2) ? names.size() : names.size() / 4 + 1);
            songTable.Insert();
            songTable.FieldByName("Groop").SetAsString(names[g]);
            songTable.FieldByName("Soong").SetAsString(songTitle(rng));
            // Nine songs in ten take one of their group's albums and its year; albums[g] is never
            // empty, as shown above. Of the rest, half get a random year and no album, and half
            // get neither.
            if (rng.below(10) != 0) {
                const Album& a = albums[g][rng.below(albums[g].size())];
                songTable.FieldByName("Alboom").SetAsString(a.name);
                songTable.FieldByName("Year").SetAsString(a.year);
            } else if (rng.below(2)) {
                songTable.FieldByName("Year").SetAsString(std::to_string(rng.range(1960, 2010)));
            }
            // One song in five gets a random style; the others get their group's style.
            const int style = rng.below(5) == 0 ? static_cast<int>(rng.below(std::size(kStyles))) : groupStyle[g];
            songTable.FieldByName("Style").SetAsString(cp(kStyles[style]));
            songTable.FieldByName("Text").SetAsString(songText(rng));
            songTable.Post();
        }
        songTable.SaveToFile(folder + store::kSongsFile);
        std::printf("%s: %ld groups, %d albums, %ld songs\n", folder.c_str(), groups, albumTable.RecordCount(),
                    songs);
    } catch (const store::EngineError& e) {
        std::fprintf(stderr, "make_catalogue: %s\n", e.what());
        return 1;
    }
    return 0;
}
