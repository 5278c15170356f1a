/*
 * Splits a request target into decoded path segments and query pairs, refusing segments that could
 * leave the expected path shape. ParseTarget cuts off the fragment, splits the path from the query
 * at the first '?', and percent-decodes each piece with PercentDecode. Parameter then looks names
 * up in the parsed pairs.
 */
#include "stage/core/request.h"

#include "song/codepage.h"

namespace stage {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<std::string> Target::Parameter(std::string_view name) const
{
    // A repeated name yields its first value: for "?w=1&w=2" the result is "1".
    for (const auto& [n, v] : query)
        if (n == name)
            return v;
    return std::nullopt;
}

std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // A '%' needs two more characters: "%4" at the end fails, while "%41" gives 'A'. Any
            // byte, NUL included, can come out, so callers check the result.
            if (i + 2 >= text.size())
                return std::nullopt;
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

TargetProblem ParseTarget(std::string_view target, Target& out)
{
    // out is reset first. After a failure it may still hold the segments and pairs parsed before
    // the fault.
    out = Target{};
    if (target.size() > kMaxTarget)
        return TargetProblem::TooLong;
    if (target.empty() || target.front() != '/')
        return TargetProblem::Malformed;
    if (const size_t hash = target.find('#'); hash != std::string_view::npos)
        target = target.substr(0, hash);
    std::string_view path = target, query;
    if (const size_t q = target.find('?'); q != std::string_view::npos) {
        path = target.substr(0, q);
        query = target.substr(q + 1);
    }

    // Empty segments are kept: "/a//b" gives a, "", b, and a trailing slash adds a final empty
    // segment.
    path.remove_prefix(1);
    while (true) {
        const size_t slash = path.find('/');
        const std::string_view raw = path.substr(0, slash);
        auto segment = PercentDecode(raw, false);
        // The checks run after decoding, so %2F, %00 and %2E%2E are refused just like their plain
        // forms.
        if (!segment || segment->find('\0') != std::string::npos || segment->find('/') != std::string::npos
            || *segment == "." || *segment == ".." || !song::IsValidUtf8(*segment))
            return TargetProblem::Malformed;
        out.segments.push_back(std::move(*segment));
        if (slash == std::string_view::npos)
            break;
        path.remove_prefix(slash + 1);
    }

    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        // Empty pairs from "&&" or a trailing '&' are skipped and do not count toward
        // kMaxParameters.
        if (pair.empty())
            continue;
        // The limit is checked before adding, so one pair beyond kMaxParameters makes the whole
        // target malformed.
        if (out.query.size() == kMaxParameters)
            return TargetProblem::Malformed;
        const size_t eq = pair.find('=');
        auto name = PercentDecode(pair.substr(0, eq), true);
        // A name without '=' gets an empty value, and '+' means a space in both the name and the
        // value.
        auto value = PercentDecode(eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1), true);
        if (!name || !value || value->size() > kMaxValue || name->size() > kMaxValue || !song::IsValidUtf8(*name)
            || !song::IsValidUtf8(*value) || value->find('\0') != std::string::npos)
            return TargetProblem::Malformed;
        out.query.emplace_back(std::move(*name), std::move(*value));
    }
    return TargetProblem::None;
}

} // namespace stage
