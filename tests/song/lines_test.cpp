/*
 * Checks that SplitLines cuts text at each CR, LF or CRLF and keeps each break with the line
 * before it, so joining bodies and breaks gives the text back. Also checks that LineAround finds
 * the body around a position.
 */
#include "song/lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct SplitCase {
    std::string text;
    std::vector<std::string> bodies;
    std::vector<std::string> breaks;
};

TEST(Lines, EveryBreakEndsALineAndTheLinesGiveTheTextBack)
{
    // A final break adds no empty last line. LF followed by CR is two breaks, and CR followed by
    // CRLF is a CR and then a CRLF.
    const std::vector<SplitCase> cases = {
        {"", {}, {}},
        {"a", {"a"}, {""}},
        {"a\r\n", {"a"}, {"\r\n"}},
        {"a\r\nb", {"a", "b"}, {"\r\n", ""}},
        {"a\nb\rc\r\nd", {"a", "b", "c", "d"}, {"\n", "\r", "\r\n", ""}},
        {"\r\n\r\n", {"", ""}, {"\r\n", "\r\n"}},
        {"a\n\rb", {"a", "", "b"}, {"\n", "\r", ""}}, // LF CR is two breaks
        {"a\r\r\n", {"a", ""}, {"\r", "\r\n"}},
    };
    for (const SplitCase& c : cases) {
        std::vector<std::string> bodies, breaks;
        std::string joined;
        for (const song::Line& line : song::SplitLines(c.text)) {
            bodies.emplace_back(line.body);
            breaks.emplace_back(line.lineBreak);
            joined.append(line.body).append(line.lineBreak);
        }
        EXPECT_EQ(bodies, c.bodies) << c.text;
        EXPECT_EQ(breaks, c.breaks) << c.text;
        EXPECT_EQ(joined, c.text);
        EXPECT_EQ(song::LineBodies(c.text).size(), c.bodies.size());
    }
}

TEST(Lines, LineAroundAPositionStopsAtEitherBreak)
{
    const std::string text = "ab\r\ncd\ref\ngh";
    // LineAround returns the begin and end of the body, without its break: position 5, in "cd",
    // gives 4 to 6.
    EXPECT_EQ(song::LineAround(text, 0), (std::pair<size_t, size_t>{0, 2}));
    EXPECT_EQ(song::LineAround(text, 5), (std::pair<size_t, size_t>{4, 6}));
    EXPECT_EQ(song::LineAround(text, 8), (std::pair<size_t, size_t>{7, 9}));
    EXPECT_EQ(song::LineAround(text, 11), (std::pair<size_t, size_t>{10, 12}));
}

} // namespace
