// strumbook-cli show and chord: a song as the playing view lays it out, and the library's fingerings.

#include "cli/cli.h"

#include "common/catalogue_fixture.h"
#include "common/temp_dir.h"
#include "store/play_settings.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

struct Shown {
    int code;
    std::string out, err;
};

// `cli::Run` is called in-process with an empty stdin, and both output streams are captured in
// memory.
Shown run(const std::vector<std::string>& args)
{
    std::istringstream in;
    std::ostringstream out, err;
    const int code = cli::Run(args, in, out, err);
    return {code, out.str(), err.str()};
}

// Song ДОРОГА has a chord line over a lyric line and then a chord line with no lyric under it.
// Song ТИШЕ serves the error cases.
struct ShowFixture : testing::Test {
    TempDir catalogue;
    ShowFixture()
    {
        WriteGroups(catalogue.file(store::kGroupsFile), {"ВЕЧЕР"});
        WriteSongs(catalogue.file(store::kSongsFile),
                   {{"ВЕЧЕР", "ДОРОГА", "Неизвестный альбом", "Рок", "0000",
                     "F        Bb         C\r\nПо дороге ночной мы идём домой\r\nDm   Gm   A7   C7\r\n"},
                    {"ВЕЧЕР", "ТИШЕ", "Неизвестный альбом", "Рок", "0000", "Am  Dm\r\nТише\r\n"}});
        WriteAlbums(catalogue.file(store::kAlbumsFile), {});
    }
    // Stores a shift and capo for the song in the catalogue's play-settings file, the way a
    // last-played state would be remembered. `show` without options is expected to pick it up.
    void keep(const std::string& title, int shift, int capo)
    {
        store::PlaySettings settings;
        settings.SetPath(catalogue.file(store::kPlaySettingsFile));
        store::PlayState state;
        state.shift = shift;
        state.capo = capo;
        settings.Set(cp("ВЕЧЕР"), cp(title), state);
        settings.Save();
    }
    std::vector<std::string> show(std::vector<std::string> options)
    {
        // The group and song are given in lowercase or mixed case while the catalogue stores
        // uppercase, so the lookup must ignore case.
        std::vector<std::string> args = {"show", catalogue.dir(), "--group", "вечер", "--song", "Дорога"};
        args.insert(args.end(), options.begin(), options.end());
        const Shown s = run(args);
        EXPECT_EQ(s.code, cli::kSuccess) << s.err;
        std::vector<std::string> lines;
        std::istringstream in(s.out);
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        return lines;
    }
};

TEST_F(ShowFixture, PrintsTheSongWrappedWithItsChordsOverTheirLetters)
{
    // At width 20 the lyric breaks after "мы" (19 characters). C sat at column 20 over "и" of
    // "идём". The continuation is indented by two spaces, so C moves to column 2, still over "и".
    EXPECT_EQ(show({"--width", "20"}),
              (std::vector<std::string>{"F        Bb", "По дороге ночной мы", "  C", "  идём домой", "Dm   Gm   A7   C7"}));
    EXPECT_EQ(show({}), (std::vector<std::string>{"F        Bb         C", "По дороге ночной мы идём домой",
                                                  "Dm   Gm   A7   C7"})); // 80 columns off a terminal
}

TEST_F(ShowFixture, ShiftAndCapoAsGivenOrAsLastPlayed)
{
    // Shift 2 raises each chord two semitones: F→G, Bb→C, C→D.
    EXPECT_EQ(show({"--shift", "2"}).front(), "G        C          D");
    // With capo 5 the song still sounds in F, but the shapes are played five semitones lower: F→C,
    // Bb→F, Dm→Am, A7→E7.
    EXPECT_EQ(show({"--capo", "auto"}),
              (std::vector<std::string>{"Каподастр 5 · Звучит: F · Аппликатуры: C", "C        F          G",
                                        "По дороге ночной мы идём домой", "Am   Dm   E7   G7"}));
    keep("ДОРОГА", 2, 2);
    const std::vector<std::string> kept = show({});
    // The kept state is shift 2, so it sounds in G. Capo 2 brings the shapes back down to F, so
    // the chord line is again F Bb C.
    EXPECT_EQ(kept.front(), "Каподастр 2 · Звучит: G · Аппликатуры: F");
    EXPECT_EQ(kept.at(1), "F        Bb         C");
    // An option given on the command line replaces only its own kept value. `--shift 0` keeps capo
    // 2, so the song sounds in F and the shapes become Eb.
    EXPECT_EQ(show({"--capo", "0"}).front(), "G        C          D"); // the kept shift, no capo
    EXPECT_EQ(show({"--shift", "0"}).front(), "Каподастр 2 · Звучит: F · Аппликатуры: Eb");
}

TEST_F(ShowFixture, SaysWhatIsWrong)
{
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string err;
    };
    const std::string dir = catalogue.dir();
    // Malformed options exit with code 2 and a help hint. A missing song exits with code 1 and no
    // hint. stdout stays empty in every case.
    const Case cases[] = {
        {{"show", dir, "--group", "ВЕЧЕР"}, 2, "strumbook-cli: show: нужны --group и --song.\nСправка: strumbook-cli --help\n"},
        {{"show", dir, "--group", "ВЕЧЕР", "--song", "ТИШЕ", "--capo", "12"}, 2,
         "strumbook-cli: show: --capo — целое число от 0 до 11.\nСправка: strumbook-cli --help\n"},
        {{"show", dir, "--group", "ВЕЧЕР", "--song", "ТИШЕ", "--width", "5"}, 2,
         "strumbook-cli: show: --width — целое число от 8 до 1000.\nСправка: strumbook-cli --help\n"},
        {{"show", dir, "--group", "ВЕЧЕР", "--song", "ТИШЕ", "--shift", "два"}, 2,
         "strumbook-cli: show: --shift — целое число от -11 до 11.\nСправка: strumbook-cli --help\n"},
        {{"show", dir, "--group", "ВЕЧЕР", "--song", "НЕТ"}, 1, "strumbook-cli: в группе «ВЕЧЕР» нет песни «НЕТ».\n"},
        {{"chord"}, 2, "strumbook-cli: chord: нужно хотя бы одно название аккорда.\nСправка: strumbook-cli --help\n"},
    };
    for (const Case& c : cases) {
        const Shown s = run(c.args);
        // The last argument is printed so a failing case can be identified.
        EXPECT_EQ(s.code, c.code) << c.args.back();
        EXPECT_EQ(s.err, c.err);
        EXPECT_EQ(s.out, "");
    }
}

TEST(Chord, PrintsEachFingeringLowEFirstWithItsFret)
{
    // Each fingering lists six strings from low E, with x for a muted string. Some fingerings
    // carry a fret note. H is accepted as a chord root.
    Shown s = run({"chord", "Bb", "Am", "C#m", "Hm", "E7/9"});
    EXPECT_EQ(s.code, cli::kSuccess);
    EXPECT_EQ(s.out, "Bb: x13331\nAm: x02210\nC#m: x46654 (лад 4)\nHm: x24432\nE7/9: 020102\n");
    s = run({"chord", "Am", "C7b9", "Ab6"});
    // An unknown chord gets "нет аппликатуры" while the others still print, and the whole run then
    // returns `kFailure`.
    EXPECT_EQ(s.code, cli::kFailure);
    EXPECT_EQ(s.out, "Am: x02210\nC7b9: нет аппликатуры\nAb6: xx6868 (лад 6)\n");
}

} // namespace
