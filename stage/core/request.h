#pragma once
// What the server reads of a request: the target (path and query) split and decoded under fixed
// limits, so that nothing larger or stranger than a page's own requests gets further.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace stage {

// The limits of what a request may say.
inline constexpr size_t kMaxTarget = 2048;     // bytes of path and query
inline constexpr size_t kMaxParameters = 12;   // name=value pairs in the query
inline constexpr size_t kMaxValue = 512;       // decoded bytes of one value

// A request's target, split and percent-decoded.
struct Target {
    // The path's segments after the first '/', decoded; "/t/api/song" → {"t", "api", "song"}.
    // A path ending in '/' has an empty last segment.
    std::vector<std::string> segments;
    // The query's name=value pairs, decoded ('+' is a space), in order.
    std::vector<std::pair<std::string, std::string>> query;

    // The first value of `name`, if any.
    std::optional<std::string> Parameter(std::string_view name) const;
};

enum class TargetProblem { None, TooLong, Malformed };

// Reads "/a/b?x=1&y=2". Fails on a target over kMaxTarget, one that does not start with '/', a
// broken %-escape, a decoded NUL or a segment "." or "..", a value that is not UTF-8, or more
// parameters or longer values than the limits.
TargetProblem ParseTarget(std::string_view target, Target& out);

// %-decoding of one piece; '+' becomes a space when `plusIsSpace`. Nothing on a broken escape.
std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace);

} // namespace stage
