// strumbook-cli transpose: a text's chords moved by semitones, standard input to output.
#include "cli/command.h"

#include "exchange/transpose.h"

#include <charconv>
#include <istream>
#include <iterator>
#include <ostream>

namespace cli {

int transposeCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream&)
{
    const Arguments a = parse(args, 1, {});
    if (a.positional.size() != 1)
        throw WrongUse{"transpose: нужно одно число ШАГИ"};
    std::string steps = a.positional[0];
    // The plus is stripped because std::from_chars rejects a leading '+'; "+2" becomes 2. Unlike
    // show's --shift, no range is enforced, so any int value is passed on.
    if (!steps.empty() && steps.front() == '+')
        steps.erase(0, 1);
    int semitones = 0;
    const auto [end, ec] = std::from_chars(steps.data(), steps.data() + steps.size(), semitones);
    if (steps.empty() || ec != std::errc() || end != steps.data() + steps.size())
        throw WrongUse{"transpose: ШАГИ — целое число полутонов, например 2 или -3"};

    // All of standard input is read into one string before transposing, so the text is transposed
    // as a whole.
    const std::string input(std::istreambuf_iterator<char>(in), {});
    out << exchange::TransposeText(input, semitones);
    return kSuccess;
}

} // namespace cli
