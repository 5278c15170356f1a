// Finding songs: words, matching rules, order, shown lines, chord lines, the live table.
#include "search/search.h"

#include "store/catalogue.h"
#include "song/codepage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using search::Scope;

std::string cp(const std::string& utf8) { return song::Utf8ToCp1251(utf8); }
std::string utf8(const std::string& bytes) { return song::Cp1251ToUtf8(bytes); }

struct Song {
    std::string group, title, text; // UTF-8
};

// Songs held as 1251 bytes, as the tables hold them.
class Catalogue {
public:
    explicit Catalogue(const std::vector<Song>& songs)
    {
        for (const Song& s : songs)
            bytes_.push_back({cp(s.group), cp(s.title), cp(s.text)});
        for (const Song& s : bytes_)
            refs_.push_back({s.group, s.title, s.text});
    }
    // What a user sees: each result's text in UTF-8.
    std::vector<std::string> find(const std::string& query, Scope scope = Scope::Everything) const
    {
        std::vector<std::string> out;
        for (const search::Hit& h : search::Find(refs_, cp(query), scope))
            out.push_back(utf8(search::HitText(h)));
        return out;
    }
    const std::vector<search::SongRef>& refs() const { return refs_; }

private:
    std::vector<Song> bytes_;
    std::vector<search::SongRef> refs_;
};

using Texts = std::vector<std::string>;

TEST(QueryWords, SplitAtEverythingButLettersAndDigitsAndFoldCaseAndYo)
{
    const struct {
        std::string query;
        Texts words;
    } cases[] = {
        {"  ДоРоГ,   ветер!! ", {"дорог", "ветер"}},
        {"Ёлка ЁЛКА ёлка", {"елка", "елка", "елка"}},
        {"Rock-n-Roll 2007", {"rock", "n", "roll", "2007"}},
        {"Її Ґанок", {"її", "ґанок"}},
        {"", {}},
        {" ... --- !!! ", {}},
    };
    for (const auto& c : cases) {
        Texts got;
        for (const std::string& w : search::QueryWords(cp(c.query)))
            got.push_back(utf8(w));
        EXPECT_EQ(got, c.words) << c.query;
    }
}

const char* const kChordsAndLyrics = "Am        C\r\n"
                                     "Снова дорога зовёт меня вдаль\r\n"
                                     "Dm    E7    Am\r\n"
                                     "Am I here, or am I gone\r\n";

TEST(Find, MatchesEveryWordAsAWordStartInTitleGroupOrLyrics)
{
    const Catalogue c({
        {"ВЕТЕР", "ДОРОГА", "Am\r\nЛа-ла-ла\r\n"},
        {"ВЕТЕР", "НОЧНАЯ ДОРОГА", ""},
        {"Ёлки", "Rock'n'Roll", ""},
        {"ПОЕЗДА", "ТОРОГА", ""},
        {"МОРЕ", "ПЕСНЯ", kChordsAndLyrics},
    });
    const struct {
        std::string query;
        Texts results;
    } cases[] = {
        {"дорог", {"ВЕТЕР - ДОРОГА", "ВЕТЕР - НОЧНАЯ ДОРОГА", "МОРЕ - ПЕСНЯ — Снова дорога зовёт меня вдаль"}},
        {"ДОРОГА", {"ВЕТЕР - ДОРОГА", "ВЕТЕР - НОЧНАЯ ДОРОГА", "МОРЕ - ПЕСНЯ — Снова дорога зовёт меня вдаль"}},
        // Only the start of a word counts.
        {"рога", {}},
        // Every word, in any order, from any field.
        {"дорога ветер", {"ВЕТЕР - ДОРОГА", "ВЕТЕР - НОЧНАЯ ДОРОГА"}},
        {"ветер ночная", {"ВЕТЕР - НОЧНАЯ ДОРОГА"}},
        {"ветер поезда", {}},
        {"море вдаль", {"МОРЕ - ПЕСНЯ — Снова дорога зовёт меня вдаль"}},
        // Runs of spaces and punctuation are one separator.
        {"  ветер,,,  --  ночн!! ", {"ВЕТЕР - НОЧНАЯ ДОРОГА"}},
        // Case, ё and е alike, Latin and Cyrillic.
        {"ёЛКИ", {"Ёлки - Rock'n'Roll"}},
        {"елки", {"Ёлки - Rock'n'Roll"}},
        {"ROCK roll", {"Ёлки - Rock'n'Roll"}},
        {"зовет", {"МОРЕ - ПЕСНЯ — Снова дорога зовёт меня вдаль"}},
        // Chord lines are not lyrics; a lyric line that only starts like chords is.
        {"Am", {}},
        {"e7", {}},
        {"am here", {"МОРЕ - ПЕСНЯ — Am I here, or am I gone"}},
        // Lyrics need three letters or more: fewer look at titles and groups only.
        {"ла", {}},
        {"лал", {}},
        {"ла ла ла", {"ВЕТЕР - ДОРОГА — Ла-ла-ла"}},
        {"", {}},
        {" ,, ", {}},
    };
    for (const auto& t : cases)
        EXPECT_EQ(c.find(t.query), t.results) << t.query;
}

TEST(Find, OrdersTitlesAndGroupsFirstThenWholeWordsThenEarlierThenTheListsOrder)
{
    const Catalogue c({
        {"Я", "ГИТАРА В ЛЕСУ", ""},             // prefix match
        {"Б", "ЛЕС", ""},                        // whole word at the start
        {"А", "ТЁМНЫЙ ЛЕС", ""},                 // whole word, later
        {"ЛЕС", "ПЕСНЯ", ""},                    // in the group
        {"А", "ПЕСНЯ", "Шумит\r\nтёмный лес\r\n"}, // in the lyrics
        {"Ель", "ЛЕС", ""},                      // same place as Б - ЛЕС: by group in the list's order
        {"Ёж", "ЛЕС", ""},
        {"ёж", "ЛЕС", ""},
        {"Abba", "ЛЕС", ""},
        {"Б", "ЛЕСНАЯ", ""},                     // prefix at the start
        {"В", "ЛЕСА ЛЕС", ""},                   // the whole word later beats the prefix earlier
    });
    EXPECT_EQ(c.find("лес"), (Texts{
        "Abba - ЛЕС", "Б - ЛЕС", "Ёж - ЛЕС", "ёж - ЛЕС", "Ель - ЛЕС",
        "В - ЛЕСА ЛЕС", "А - ТЁМНЫЙ ЛЕС", "ЛЕС - ПЕСНЯ",
        "Б - ЛЕСНАЯ", "Я - ГИТАРА В ЛЕСУ",
        "А - ПЕСНЯ — тёмный лес",
    }));
}

TEST(Find, ScopesSplitTitlesAndGroupsFromLyrics)
{
    const Catalogue c({
        {"ВЕТЕР", "ДОРОГА", "дорога\r\n"},
        {"МОРЕ", "ПЕСНЯ", "дорога\r\n"},
        {"МОРЕ", "ВОЛНА", "волна\r\n"},
    });
    EXPECT_EQ(c.find("дорога", Scope::TitlesAndGroups), Texts{"ВЕТЕР - ДОРОГА"});
    EXPECT_EQ(c.find("дорога", Scope::Lyrics), Texts{"МОРЕ - ПЕСНЯ — дорога"});
    EXPECT_EQ(c.find("дорога", Scope::Everything), (Texts{"ВЕТЕР - ДОРОГА", "МОРЕ - ПЕСНЯ — дорога"}));
    EXPECT_EQ(c.find("до", Scope::Lyrics), Texts{});
}

TEST(Find, ShowsTheMatchingLineShortenedAroundTheMatchAtWordBoundaries)
{
    const std::string longLine = "Раз два три четыре пять шесть семь восемь девять десять одиннадцать двенадцать "
                                 "тринадцать четырнадцать пятнадцать";
    const struct {
        std::string text;
        std::string query;
        std::string shown;
    } cases[] = {
        {"C\r\n   \tОдна строка\t  \r\nG\r\n", "строка", "Одна строка"},
        {"первая\nвторая дорога\nтретья", "дорога", "вторая дорога"},
        {longLine, "раз", "Раз два три четыре пять шесть семь восемь девять десять…"},
        {longLine, "девять", "…шесть семь восемь девять десять одиннадцать двенадцать…"},
        {longLine, "пятнадцать", "…одиннадцать двенадцать тринадцать четырнадцать пятнадцать"},
    };
    for (const auto& t : cases) {
        const Catalogue c({{"Г", "П", t.text}});
        EXPECT_EQ(c.find(t.query), Texts{"Г - П — " + t.shown}) << t.query;
    }
}

// Long texts are scanned sixteen bytes at a time: a word is found at every offset, in every
// spelling, up to the very last byte, and nowhere it does not start a word.
TEST(Find, FindsAWordAtEveryOffsetOfALongText)
{
    const struct {
        std::string stored, query;
    } spellings[] = {
        {"ЁЖИК", "ежик"}, {"ёжик", "ЕЖИК"}, {"Ежик", "ёжи"}, {"ещё", "еще"}, {"JAZZ", "jazz"}, {"ііі", "ІІІ"},
        {"x10", "X10"},
    };
    for (const auto& s : spellings) {
        for (size_t offset = 0; offset < 40; ++offset) {
            for (size_t after : {0, 1, 17}) {
                std::string text(offset, '.');
                text += s.stored + std::string(after, ' ');
                const Catalogue c({{"Г", "П", text}});
                EXPECT_EQ(c.find(s.query, Scope::Lyrics).size(), 1u) << s.query << " at " << offset << "+" << after;
                // Glued to a word before it, it no longer starts one.
                std::string glued = text;
                if (offset > 0)
                    glued[offset - 1] = 'z';
                const Catalogue g({{"Г", "П", glued}});
                EXPECT_EQ(g.find(s.query, Scope::Lyrics).size(), offset > 0 ? 0u : 1u) << s.query << " glued at " << offset;
            }
        }
    }
}

// A word said many times is one word: the answer is the same, and as quick.
TEST(Find, ARepeatedWordCountsOnce)
{
    std::vector<Song> songs;
    for (int i = 0; i < 1000; ++i)
        songs.push_back({"ГРУППА " + std::to_string(i), "ПЕСНЯ " + std::to_string(i), "Ветер в поле\nля ля ля\n"});
    const Catalogue c(songs);
    std::string query;
    for (int i = 0; i < 5000; ++i)
        query += "ветер ";
    const auto start = std::chrono::steady_clock::now();
    const Texts found = c.find(query);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(found, c.find("ветер"));
    EXPECT_EQ(found.size(), 1000u);
}

TEST(Find, StopsWhenCancelled)
{
    const Catalogue c({{"ВЕТЕР", "ДОРОГА", ""}});
    std::atomic<bool> cancel{true};
    EXPECT_TRUE(search::Find(c.refs(), cp("дорога"), Scope::Everything, &cancel).empty());
    cancel = false;
    EXPECT_EQ(search::Find(c.refs(), cp("дорога"), Scope::Everything, &cancel).size(), 1u);
}

// The songs table as the main window holds it: linked to the groups, showing one group.
TEST(FindInTable, SeesEveryRecordAndEveryChangeAtOnce)
{
    store::TClientDataSet groups, songs;
    store::DefineGroupFields(groups);
    groups.CreateDataSet();
    for (const char* g : {"ВЕТЕР", "МОРЕ"}) {
        groups.Insert();
        groups.FieldByName("Groop").SetAsString(cp(g));
        groups.Post();
    }
    store::TDataSource master(&groups);
    store::DefineSongFields(songs);
    songs.SetMasterSource(&master);
    songs.SetMasterFields("Groop");
    songs.SetIndexFieldNames("Groop");
    songs.CreateDataSet();
    // A new song takes the group the groups table stands on.
    auto addSong = [&](const std::string& group, const std::string& title, const std::string& text) {
        for (groups.First(); groups.FieldByName("Groop").AsString() != cp(group);)
            groups.Next();
        songs.Insert();
        songs.FieldByName("Soong").SetAsString(cp(title));
        songs.FieldByName("Text").SetAsString(cp(text));
        songs.Post();
    };
    addSong("ВЕТЕР", "ДОРОГА", "");
    addSong("МОРЕ", "ДОРОГА ДОМОЙ", "");
    groups.First();
    ASSERT_EQ(songs.RecordCount(), 1); // the link shows one group's songs

    auto found = [&](const std::string& q) {
        Texts out;
        for (const search::Hit& h : search::Find(songs, cp(q)))
            out.push_back(utf8(search::HitText(h)));
        return out;
    };
    EXPECT_EQ(found("дорога"), (Texts{"ВЕТЕР - ДОРОГА", "МОРЕ - ДОРОГА ДОМОЙ"}));

    addSong("ВЕТЕР", "ДОРОГА НАЗАД", "Спой мне песню\r\n");
    EXPECT_EQ(found("дорога"), (Texts{"ВЕТЕР - ДОРОГА", "ВЕТЕР - ДОРОГА НАЗАД", "МОРЕ - ДОРОГА ДОМОЙ"}));
    EXPECT_EQ(found("песню"), (Texts{"ВЕТЕР - ДОРОГА НАЗАД — Спой мне песню"}));

    songs.First();
    while (songs.FieldByName("Soong").AsString() != cp("ДОРОГА"))
        songs.Next();
    songs.Edit();
    songs.FieldByName("Soong").SetAsString(cp("ТРОПА"));
    songs.Post();
    EXPECT_EQ(found("тропа"), Texts{"ВЕТЕР - ТРОПА"});
    songs.Delete();
    EXPECT_EQ(found("тропа"), Texts{});
    EXPECT_EQ(found("дорога"), (Texts{"ВЕТЕР - ДОРОГА НАЗАД", "МОРЕ - ДОРОГА ДОМОЙ"}));
}

} // namespace
