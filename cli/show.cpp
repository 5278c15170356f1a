// strumbook-cli show: a song as the playing view lays it out, moved and read with a capo; and
// strumbook-cli chord: the library's fingering of each chord named.
#include "cli/command.h"

#include "chords/shapes.h"
#include "exchange/export.h"
#include "song/capo.h"
#include "song/played.h"
#include "song/wrap.h"
#include "store/play_settings.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <charconv>
#include <ostream>

namespace cli {

namespace {

// A whole number from `from` to `to`, or wrong use naming the option.
int number(const std::string& option, const std::string& text, int from, int to)
{
    // A copy is made so a leading plus can be dropped, since std::from_chars takes a minus sign
    // but not a plus; "+3" becomes "3" and parses to 3.
    std::string digits = text;
    if (!digits.empty() && digits.front() == '+')
        digits.erase(0, 1);
    int n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // This rejects an empty text, a parse error (an int overflow included), trailing characters
    // such as "3x", and any value outside from..to inclusive. For example, "12" given as --shift
    // fails because its upper bound is 11.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || n < from || n > to)
        throw WrongUse{"show: " + option + " — целое число от " + std::to_string(from) + " до " + std::to_string(to)};
    return n;
}

// The terminal's width, 80 when the output is no terminal.
size_t terminalWidth()
{
    winsize size{};
    // The isatty test comes first, so the window size is only asked of a real terminal. A terminal
    // that reports zero columns also falls back to 80.
    if (isatty(STDOUT_FILENO) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

} // namespace

int showCommand(const std::vector<std::string>& args, std::istream&, std::ostream& out, std::ostream&)
{
    // Only these five options are accepted. Besides them, at most one positional argument, the
    // catalogue name, may remain.
    Arguments a = parse(args, 1, {"--group", "--song", "--width", "--shift", "--capo"});
    if (a.positional.size() > 1)
        throw WrongUse{"show: лишний аргумент " + a.positional[1]};
    const std::optional<std::string> group = a.option("--group");
    const std::optional<std::string> title = a.option("--song");
    if (!group || !title)
        throw WrongUse{"show: нужны --group и --song"};
    // An explicit width is held between song::kNarrowestLayout and 1000. Without the option the
    // layout follows the terminal.
    const size_t width = a.option("--width")
                             ? static_cast<size_t>(number("--width", *a.option("--width"), song::kNarrowestLayout, 1000))
                             : terminalWidth();
    std::optional<int> shift;
    if (const std::optional<std::string> s = a.option("--shift"))
        shift = number("--shift", *s, -11, 11);
    const std::optional<std::string> capoOption = a.option("--capo");
    std::optional<int> capo;
    // "auto" is kept out of number() because it can only be resolved after the song text is
    // analysed and the shift is known.
    if (capoOption && *capoOption != "auto")
        capo = number("--capo", *capoOption, 0, song::kMaxCapo);

    // The predicate accepts any name, so whatever single positional is left is taken as the
    // catalogue.
    const std::string named = takeCatalogue(a.positional, [](const std::string&) { return true; });
    std::unique_ptr<store::Catalogue> cat = openCatalogue(catalogueFolder(named));
    const std::string stored = storedGroup(*cat, *group);
    const std::vector<song::Song> songs = exchange::GroupSongs(cat->ClientDataSet2, stored);
    std::vector<std::string> titles;
    for (const song::Song& s : songs)
        titles.push_back(s.title);
    // The typed title is matched against the group's stored titles. The matched title is then used
    // for an exact-equality search in the songs themselves.
    const std::optional<std::string> found = findName(titles, fromUtf8(*title));
    if (!found)
        throw Failure{"в группе " + quoted(printable(toUtf8(stored))) + " нет песни " + quoted(*title) + "."};
    const song::Song& chosen = *std::find_if(songs.begin(), songs.end(), [&](const song::Song& s) { return s.title == *found; });

    // What the song was last played with, unless the options say otherwise.
    const store::PlayState kept = cat->Play().Find(stored, chosen.title).value_or(store::PlayState());
    // An option given on the command line overrides what was stored for this song. A song with no
    // stored state falls back to a default-constructed PlayState.
    const int playShift = shift.value_or(kept.shift);
    const song::HeldSong text(chosen.text);
    // The shift is settled first because EasiestCapo picks its capo for that shift. Without
    // "auto", an explicit --capo wins over the stored capo.
    const int playCapo = capoOption == "auto" ? song::EasiestCapo(text.Analysed(), playShift).capo : capo.value_or(kept.capo);
    const song::PlayedSong played = song::Played(text.Analysed(), playShift, playCapo);

    // An empty capo line prints nothing, not a blank line.
    if (const std::string line = song::CapoLine(played); !line.empty())
        out << line << '\n';
    // The layout is taken from the played shapes, meaning after the shift and capo are applied,
    // and it is wrapped to the chosen width.
    for (const song::LaidLine& l : song::Layout(played.shapes.Analysed(), width))
        out << printable(toUtf8(l.text)) << '\n';
    out << std::flush;
    return kSuccess;
}

int chordCommand(const std::vector<std::string>& args, std::istream&, std::ostream& out, std::ostream&)
{
    const Arguments a = parse(args, 1, {});
    if (a.positional.empty())
        throw WrongUse{"chord: нужно хотя бы одно название аккорда"};
    // A name with no known shape is reported and the loop goes on, so every name gets a line. Any
    // such miss turns the exit code into kFailure.
    bool all = true;
    for (const std::string& name : a.positional) {
        const std::optional<chords::Shape> shape = chords::ShapeOf(fromUtf8(name));
        out << printable(name) << ": ";
        if (!shape) {
            out << "нет аппликатуры\n";
            all = false;
            continue;
        }
        out << chords::FretsText(*shape);
        // The base fret is shown only when the shape sits above the first fret.
        if (shape->baseFret > 1)
            out << " (лад " << shape->baseFret << ')';
        out << '\n';
    }
    out << std::flush;
    return all ? kSuccess : kFailure;
}

} // namespace cli
