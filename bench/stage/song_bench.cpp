// The phone pages' song request on the server: a 300-line song laid out for a phone's width, moved
// and with the capo's shapes, as the whole answer (lookup among the catalogue's songs, JSON text),
// against the 5 ms it may take.
//
//   stage_song_bench [--songs N] [--rounds R]
// prints min/median/max in ms and ends with code 1 when the median is over 5 ms.

#include "../measure.h"
#include "stage/core/pages.h"
#include "store/catalogue.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <stdlib.h>

namespace {

std::string songOf300Lines()
{
    const char* rows[] = {"Am        C         Dm      E7", "F    G       C     Am", "Dm   G7      C/E   F#m7b5"};
    std::string text;
    for (int i = 0; i < 300; ++i) {
        if (i % 20 == 0)
            text += "\xCF\xF0\xE8\xEF\xE5\xE2:\r\n";
        else if (i % 10 == 9)
            text += "\r\n";
        else if (i % 2 == 0)
            text += std::string(rows[i % 3]) + "\r\n";
        else
            text += "\xC6\xE8\xEB\xE8-\xE1\xFB\xEB\xE8 \xE4\xE5\xE4 \xE4\xE0 \xE1\xE0\xE1\xE0, \xE8 \xEA\xF3\xF0\xEE\xF7\xEA\xE0 "
                    "\xD0\xFF\xE1\xE0 \xEF\xEE\xE4 \xEE\xEA\xED\xEE\xEC \xF1\xE8\xE4\xE5\xEB\xE0\r\n";
    }
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    int songs = 10000, rounds = 200;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--songs")
            songs = std::atoi(argv[i + 1]);
        else if (std::string(argv[i]) == "--rounds")
            rounds = std::atoi(argv[i + 1]);
    }
    std::string tmpl = (std::filesystem::temp_directory_path() / "strumbook-stage-bench-XXXXXX").string();
    const std::string dir = std::string(mkdtemp(tmpl.data())) + "/";
    const std::string text = songOf300Lines();
    {
        store::Catalogue c;
        c.AppDir = dir;
        c.OpenGroups();
        c.OpenAlbums();
        c.OpenSongs();
        c.ClientDataSet1.Insert();
        c.ClientDataSet1.FieldByName("Groop").SetAsString("GROUP");
        c.ClientDataSet1.Post();
        for (int i = 0; i < songs; ++i) {
            c.ClientDataSet2.Insert();
            c.ClientDataSet2.FieldByName("Groop").SetAsString("GROUP");
            c.ClientDataSet2.FieldByName("Soong").SetAsString("SONG " + std::to_string(i));
            c.ClientDataSet2.FieldByName("Text").SetAsString(text);
            c.ClientDataSet2.Post();
        }
        c.CloseTables();
    }
    store::Catalogue cat;
    cat.AppDir = dir;
    cat.OpenGroups();
    cat.OpenAlbums();
    cat.OpenSongs();
    const std::string token = "0123456789abcdef0123456789abcdef";
    stage::Pages pages(cat, {}, token);
    // The last song stored: the lookup walks past every other.
    const std::string target = "/" + token + "/api/song?group=GROUP&title=SONG+" + std::to_string(songs - 1)
                               + "&width=34&shift=2&capo=2";
    std::vector<double> ms;
    size_t bytes = 0;
    for (int r = 0; r < rounds; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        const stage::Response answer = pages.Answer("GET", target);
        const auto t1 = std::chrono::steady_clock::now();
        if (answer.status != 200) {
            std::fprintf(stderr, "status %d: %s\n", answer.status, answer.body.c_str());
            return 2;
        }
        bytes = answer.body.size();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::filesystem::remove_all(dir);
    const Figures f = figures(ms);
    std::printf("song request: 300 lines among %d songs, width 34, %zu bytes of JSON: min %.3f ms, median %.3f ms, "
                "max %.3f ms (limit 5 ms)\n",
                songs, bytes, f.min, f.median, f.max);
    return f.median <= 5.0 ? 0 : 1;
}
