// The lyrics' word index gives exactly what the scan of the texts gives; the kept index serves
// while the songs stay as they were and is built again when they change.
#include "search/index.h"
#include "search/kept.h"
#include "search/words.h"

#include "song/codepage.h"
#include "store/catalogue.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Tests that the lyrics' word index gives the same hits as scanning the texts, that indexes
// updated in place from a list of changes match indexes built anew, and that a kept index reuses,
// follows or rebuilds its indexes by the table's change count. Lyrics come from a fixed seed, so
// every run sees the same texts, and hits are compared as the text the user sees, order included.
// Search::Index is built from song refs or straight from a TClientDataSet, and its Find is called
// with and without a LyricsWords. The kept-index tests call Prepare, WaitForBuilder and Get in
// turn, and read the build and update counters to tell a change followed in place from a rebuild.
std::string cp(const std::string& utf8) { return song::Utf8ToCp1251(utf8); }

// Keeps the hits' order, so comparing two results also compares the order in which Find ranked
// them.
std::vector<std::string> shown(const std::vector<search::Hit>& hits)
{
    std::vector<std::string> out;
    for (const search::Hit& h : hits)
        out.push_back(song::Cp1251ToUtf8(search::HitText(h)));
    return out;
}

// Texts of words that share their starts, in every case and spelling of ё, with chord lines
// (bare and labelled), words found in chord lines only, all three kinds of line break.
std::vector<std::string> generatedTexts(size_t count)
{
    const char* const words[] = {"дорога", "Дороги", "ДОР", "дорогой", "звёзды", "звезды", "Звёздный", "светит",
                                 "кружится", "кружит", "ёлка", "Елки", "ветер", "вдаль", "зовёт", "am", "I",
                                 "here", "Ла-ла-ла", "12", "1999", "снова", "песню", "в", "и", "берег", "плачет"};
    const char* const chords[] = {"Am  G  C", "  Dm7   E", "Припев: Am F", "Em\tH7"};
    const char* const breaks[] = {"\r\n", "\n", "\r"};
    std::mt19937 rng(28);
    std::vector<std::string> texts;
    for (size_t s = 0; s < count; ++s) {
        std::string t;
        // Zero to eight lines, so some texts are empty unless the closing line below is added.
        const size_t lines = rng() % 9;
        for (size_t l = 0; l < lines; ++l) {
            // About one line in three is a chord line, which lyric search must pass over, so a
            // query that matches only chords must find nothing.
            if (rng() % 3 == 0) {
                t += chords[rng() % std::size(chords)];
            } else {
                const size_t n = 1 + rng() % 8;
                for (size_t w = 0; w < n; ++w) {
                    // The first word starts the line or follows two spaces; later words follow a
                    // space, or ", " one time in four, so separators come as runs of several
                    // bytes.
                    t += w ? (rng() % 4 ? " " : ", ") : (rng() % 3 ? "" : "  ");
                    t += words[rng() % std::size(words)];
                }
            }
            t += breaks[rng() % std::size(breaks)];
        }
        // One text in five ends with a line without a break, which puts "дорога" at the text's
        // very last bytes.
        if (rng() % 5 == 0)
            t += "последняя строка без перевода дорога";
        texts.push_back(cp(t));
    }
    return texts;
}

TEST(LyricsWords, FindExactlyWhatTheScanOfTheTextsFinds)
{
    const std::vector<std::string> texts = generatedTexts(600);
    std::vector<std::string> titles, groups;
    std::vector<search::SongRef> refs;
    for (size_t s = 0; s < texts.size(); ++s) {
        // Groups repeat every 13 songs and some titles start with "Звёздная", so queries such as
        // "дорога группа" and "звёздная дорога" need lyrics and names together.
        groups.push_back(cp(s % 7 ? "Группа " : "Дороги ") + std::to_string(s % 13));
        titles.push_back(cp(s % 11 ? "Песня " : "Звёздная ") + std::to_string(s));
    }
    for (size_t s = 0; s < texts.size(); ++s)
        refs.push_back({groups[s], titles[s], texts[s]});
    const search::Index index(refs);
    // The callback hands out views into texts, which outlives words.
    const search::LyricsWords words(texts.size(), [&](size_t s) { return std::string_view(texts[s]); });
    // No stop flag was given, so the build must run to the end.
    ASSERT_TRUE(words.Complete());

    const struct {
        const char* query;
        bool findsSome; // in the lyrics
    } cases[] = {
        {"дор", true}, {"дорога", true}, {"ДОРОГ", true}, {"кружится", true}, {"звёзды светит", true},
        {"звезд", true}, {"елк", true}, {"Ёлка вдаль", true}, {"am here", true}, {"am", false},
        {"dm7", false}, {"припев", false}, {"1999", true}, {"19", false}, {"ла ла ла", true},
        {"песню дороги зовет", true}, {"последняя перевода", true}, {"абракадабра", false},
        {"дорога группа", true}, {"звёздная дорога", true}, {"рога", false},
    };
    for (const auto& c : cases) {
        const std::string q = cp(c.query);
        // Both scopes must match the scan; only Lyrics is checked against findsSome, since
        // Everything can also hit titles and groups.
        for (const search::Scope scope : {search::Scope::Lyrics, search::Scope::Everything}) {
            const std::vector<std::string> scanned = shown(index.Find(q, scope));
            EXPECT_EQ(shown(index.Find(q, scope, nullptr, &words)), scanned) << c.query;
            if (scope == search::Scope::Lyrics)
                EXPECT_EQ(!scanned.empty(), c.findsSome) << c.query;
        }
    }
}

TEST(LyricsWords, StopsWhenAsked)
{
    const std::vector<std::string> texts = generatedTexts(200);
    // The flag is set before the build starts, so the builder stops at once and reports itself
    // incomplete.
    const std::atomic<bool> stop{true};
    const search::LyricsWords words(texts.size(), [&](size_t s) { return std::string_view(texts[s]); }, &stop);
    EXPECT_FALSE(words.Complete());
}

// Every hit as the window and the command line show it, with the song it stands for.
std::vector<std::string> shownWithSongs(const std::vector<search::Hit>& hits)
{
    std::vector<std::string> out;
    for (const search::Hit& h : hits)
        out.push_back(std::to_string(h.song) + " " + search::HitText(h));
    return out;
}

// Songs posted, edited (title, group or text) and deleted a few at a time, groups coming and
// going: the titles' index and the lyrics' words updated in place for the changes find, hit for
// hit, what indexes built anew over the changed table find.
TEST(IndexUpdate, FollowsPostsEditsAndDeletesAsABuildWould)
{
    const std::vector<std::string> texts = generatedTexts(900);
    const char* const groupNames[] = {"КИНО", "Кино", "АРИЯ", "ДДТ", "Дороги", "ёлки", "Елки", "12 стульев", "ZZ Top", "Ария"};
    const char* const titleWords[] = {"Дорога", "звезда", "Звёздная", "песня", "ночь", "ПЕСНИ", "о", "море", "12", "дор"};
    std::mt19937 rng(38);
    const auto pick = [&](const auto& list) { return cp(list[rng() % std::size(list)]); };
    const auto titleOf = [&] {
        std::string t = pick(titleWords);
        for (size_t n = rng() % 3; n > 0; --n)
            t += " " + pick(titleWords);
        return t;
    };
    size_t nextText = 0;
    store::TClientDataSet songs;
    store::DefineSongFields(songs);
    songs.CreateDataSet();
    const auto post = [&](bool insert) {
        if (insert)
            songs.Insert();
        else
            songs.Edit();
        // An insert sets all three fields (7); an edit sets exactly one, 1 << 0..2, that is 1 for
        // the group, 2 for the title and 4 for the text.
        const unsigned what = insert ? 7 : 1u << rng() % 3;
        if (what & 1)
            songs.FieldByName("Groop").SetAsString(rng() % 9 ? pick(groupNames) : "NEW " + std::to_string(rng() % 5));
        if (what & 2)
            songs.FieldByName("Soong").SetAsString(titleOf());
        if (what & 4)
            songs.FieldByName("Text").SetAsString(texts[nextText++ % texts.size()]);
        songs.Post();
    };
    for (int i = 0; i < 300; ++i)
        post(true);

    // Reads a record's text by its position among all records, the position every SongChange
    // carries.
    const auto textOf = [&](size_t s) {
        return std::string_view(songs.AllRecordValues(static_cast<int>(s))[static_cast<size_t>(songs.FindField("Text"))]);
    };
    auto index = std::make_unique<search::Index>(songs);
    auto words = std::make_unique<search::LyricsWords>(index->Count(), textOf);
    const char* const queries[] = {"д", "до", "дор", "дорога", "зв", "звезда", "звёздная дорога", "п", "песн о",
                                   "кино", "new", "new 3", "12", "ёлки", "кружится", "светит звезды", "елк вдаль",
                                   "ария дорога", "z", "абракадабра"};
    for (int round = 0; round < 80; ++round) {
        std::vector<search::SongChange> changes;
        // One to four changes a round, so Update sees both single changes and batches.
        for (size_t n = 1 + rng() % 4; n > 0; --n) {
            const unsigned kind = rng() % 3;
            const int count = songs.AllRecordCount();
            // Below ten records an insert is forced, so deletions never empty the table.
            if (kind == 0 || count < 10) {
                post(true);
                // The added record is reported at the last position, AllRecordCount() - 1.
                changes.push_back({search::SongChange::Kind::Added, static_cast<size_t>(songs.AllRecordCount() - 1)});
                continue;
            }
            // The cursor walks from First by `at` steps, and that step count is recorded as the
            // position, so cursor order and record position are taken as one.
            const int at = static_cast<int>(rng() % static_cast<unsigned>(count));
            songs.First();
            for (int k = 0; k < at; ++k)
                songs.Next();
            if (kind == 1) {
                post(false);
                changes.push_back({search::SongChange::Kind::Replaced, static_cast<size_t>(at)});
            } else {
                songs.Delete();
                changes.push_back({search::SongChange::Kind::Removed, static_cast<size_t>(at)});
            }
        }
        // The update works on a copy; the previous index is kept and becomes the base only after
        // this round's checks pass.
        auto updated = std::make_unique<search::Index>(*index);
        updated->Update(songs, changes);
        auto updatedWords = std::make_unique<search::LyricsWords>(*words);
        updatedWords->Update(changes, textOf);
        // Indexes built anew over the changed table are the reference.
        const search::Index built(songs);
        const search::LyricsWords builtWords(built.Count(), textOf);
        // Sizes are checked first, so a count mismatch fails before the queries.
        ASSERT_EQ(updated->Size(), built.Size());
        ASSERT_EQ(updatedWords->Songs(), builtWords.Songs());
        for (const char* q : queries)
            for (const search::Scope scope :
                 {search::Scope::TitlesAndGroups, search::Scope::Lyrics, search::Scope::Everything}) {
                const std::vector<std::string> expected = shownWithSongs(built.Find(cp(q), scope, nullptr, &builtWords));
                // The updated index is checked with its updated words and again without them,
                // against the scan of its own texts.
                ASSERT_EQ(shownWithSongs(updated->Find(cp(q), scope, nullptr, updatedWords.get())), expected)
                    << "round " << round << ": " << q;
                ASSERT_EQ(shownWithSongs(updated->Find(cp(q), scope)), expected) << "round " << round << ": " << q;
            }
        index = std::move(updated);
        words = std::move(updatedWords);
    }
    // Over 80 rounds these counters must pass 100, so the comparisons above covered many in-place
    // updates.
    EXPECT_GT(index->Updated(), 100u);
    EXPECT_GT(words->Updated(), 100u);
}

// Starts each test with two songs, each with a chord line and a lyric line.
class KeptIndexTest : public ::testing::Test {
protected:
    KeptIndexTest()
    {
        store::DefineSongFields(songs);
        songs.CreateDataSet();
        add("КИНО", "Кукушка", "Am\r\nПесен ещё ненаписанных\r\n");
        add("АРИЯ", "Беспечный ангел", "Em\r\nОн не знает слова «дорога»\r\n");
    }
    void add(const char* group, const char* title, const char* text)
    {
        songs.Insert();
        songs.FieldByName("Groop").SetAsString(cp(group));
        songs.FieldByName("Soong").SetAsString(cp(title));
        songs.FieldByName("Text").SetAsString(cp(text));
        songs.Post();
    }
    std::vector<std::string> find(search::KeptIndex& kept, const char* query)
    {
        // Asks for indexes at the table's current change count, as a search would.
        const search::KeptIndex::Indexes i = kept.Get(songs.ChangeCount());
        return shown(i.titles->Find(cp(query), search::Scope::Everything, nullptr, i.words.get()));
    }
    store::TClientDataSet songs;
};

TEST_F(KeptIndexTest, ServesWhileTheSongsStayFollowsSingleChangesAndIsBuiltAgainForOthers)
{
    // Prepare starts the builder; WaitForBuilder lets the test read its result without a race.
    search::KeptIndex kept(songs);
    const uint64_t at = songs.ChangeCount();
    kept.Prepare();
    kept.WaitForBuilder();
    const search::KeptIndex::Indexes first = kept.Get(at);
    ASSERT_TRUE(first.words) << "the lyrics' words were prepared";
    EXPECT_EQ(find(kept, "дорога"), std::vector<std::string>{"АРИЯ - Беспечный ангел — Он не знает слова «дорога»"});

    // Opened again over the same songs: the very same indexes, nothing built again.
    kept.Prepare();
    kept.WaitForBuilder();
    const search::KeptIndex::Indexes again = kept.Get(at);
    EXPECT_EQ(again.titles, first.titles);
    EXPECT_EQ(again.words, first.words);
    EXPECT_EQ(kept.TitleBuilds(), 1);
    EXPECT_EQ(kept.WordBuilds(), 1);

    // A new song: both indexes follow it in place, the old ones left as they were.
    add("КИНО", "Звезда по имени Солнце", "Am\r\nА дорога вдаль\r\n");
    // After one insert the titles are a new object, while first still finds only the old hit, so
    // the update never touched the indexes already handed out.
    const search::KeptIndex::Indexes changed = kept.Get(songs.ChangeCount());
    EXPECT_NE(changed.titles, first.titles);
    EXPECT_TRUE(changed.words);
    const std::vector<std::string> both = {"КИНО - Звезда по имени Солнце — А дорога вдаль",
                                           "АРИЯ - Беспечный ангел — Он не знает слова «дорога»"};
    EXPECT_EQ(find(kept, "дорога"), both);
    EXPECT_EQ(shown(first.titles->Find(cp("дорога"), search::Scope::Everything, nullptr, first.words.get())),
              std::vector<std::string>{"АРИЯ - Беспечный ангел — Он не знает слова «дорога»"});
    // Preparing over indexes that already follow the table builds nothing; there is one update of
    // each kind.
    kept.Prepare();
    kept.WaitForBuilder();
    EXPECT_EQ(find(kept, "дорога"), both);
    EXPECT_EQ(kept.TitleBuilds(), 1);
    EXPECT_EQ(kept.WordBuilds(), 1);
    EXPECT_EQ(kept.TitleUpdates(), 1);
    EXPECT_EQ(kept.WordUpdates(), 1);

    // An edit and a deletion are followed too.
    songs.First();
    songs.Edit();
    songs.FieldByName("Soong").SetAsString(cp("Кукушка (live)"));
    songs.Post();
    kept.Prepare();
    // The edit is followed without a rebuild; the deletion below is followed even without a
    // Prepare, making three title updates: insert, edit, delete.
    EXPECT_EQ(find(kept, "live"), std::vector<std::string>{"КИНО - Кукушка (live)"});
    songs.First();
    songs.Delete();
    EXPECT_EQ(find(kept, "кукушка"), std::vector<std::string>{});
    EXPECT_EQ(kept.TitleBuilds(), 1);
    EXPECT_EQ(kept.TitleUpdates(), 3);

    // Many records at once: built again.
    songs.DeleteWhere("Groop", cp("КИНО"));
    EXPECT_EQ(find(kept, "дорога"), std::vector<std::string>{"АРИЯ - Беспечный ангел — Он не знает слова «дорога»"});
    EXPECT_EQ(kept.TitleBuilds(), 2);
}

// A search right after Prepare takes the titles the builder makes, never a second build of them;
// with a change while it builds, the search waits for it to give up and builds its own.
TEST_F(KeptIndexTest, ASearchWaitsForTheBuildersTitlesInsteadOfBuildingThemAgain)
{
    // 3000 songs keep the builder busy long enough for the search below to come while it runs.
    for (int i = 0; i < 3000; ++i)
        add("ГРУППА", ("Песня " + std::to_string(i)).c_str(), "Am\r\nдорога\r\n");
    search::KeptIndex kept(songs);
    kept.Prepare(search::KeptIndex::Urgency::SearchWaiting);
    // Get comes right after Prepare, before the builder ends, yet the titles are built once and
    // are the same object later.
    const search::KeptIndex::Indexes got = kept.Get(songs.ChangeCount());
    kept.WaitForBuilder();
    EXPECT_EQ(kept.TitleBuilds(), 1);
    EXPECT_EQ(kept.Get(songs.ChangeCount()).titles, got.titles);

    kept.Prepare();
    // A change after Prepare: the builder's titles are stale, yet the search still sees the new
    // song.
    add("КИНО", "Звезда", "Em\r\nЗвёздная дорога\r\n");
    EXPECT_EQ(find(kept, "звезда"), std::vector<std::string>{"КИНО - Звезда"});
    kept.WaitForBuilder();
}

// A change while the words are being built stops the builder before the records change; the
// words of the old songs are never served for the new ones.
TEST_F(KeptIndexTest, AChangeWhileBuildingStopsTheBuilder)
{
    for (int i = 0; i < 3000; ++i)
        add("ГРУППА", ("Песня " + std::to_string(i)).c_str(), "Am\r\nдорога дорога дорога\r\n");
    search::KeptIndex kept(songs);
    kept.Prepare();
    // The insert comes while the words are being built, so no words are kept for the new count.
    add("КИНО", "Звезда", "Em\r\nЗвёздная дорога\r\n");
    kept.WaitForBuilder();
    EXPECT_FALSE(kept.Get(songs.ChangeCount()).words);
    // Without words the lyrics are still found, by scanning the texts.
    EXPECT_EQ(find(kept, "звездная"), std::vector<std::string>{"КИНО - Звезда — Звёздная дорога"});
}

} // namespace
