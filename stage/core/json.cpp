/*
 * Writes JSON text into one growing string through chained calls, escaping strings so the output
 * holds no raw markup or line-ending characters. Every value and container opener first calls
 * separate(), which uses first_ and afterKey_ to decide whether a comma goes before it. Closers
 * only reset first_, so callers must keep Begin/End pairs and Key/value pairs balanced themselves.
 */
#include "stage/core/json.h"

#include "song/codepage.h"

#include <cmath>
#include <cstdio>

namespace stage {

void AppendJsonString(std::string& out, std::string_view s)
{
    static const char* const hex = "0123456789abcdef";
    out += '"';
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        // U+2028 and U+2029 end lines in older JavaScript.
        if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80
            && (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
            out += static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            i += 2;
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == '<' || c == '>' || c == '&' || c == 0x7F) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

void Json::separate()
{
    // The value right after Key() takes no comma, because the key already wrote its colon.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!first_)
        out_ += ',';
    first_ = false;
}

Json& Json::BeginObject()
{
    separate();
    out_ += '{';
    first_ = true;
    return *this;
}

Json& Json::EndObject()
{
    out_ += '}';
    // Marks the closed container as a finished element, so the next sibling is preceded by a
    // comma: BeginArray, Number(1), Number(2) gives "[1,2".
    first_ = false;
    return *this;
}

Json& Json::BeginArray()
{
    separate();
    out_ += '[';
    first_ = true;
    return *this;
}

Json& Json::EndArray()
{
    out_ += ']';
    first_ = false;
    return *this;
}

Json& Json::Key(std::string_view name)
{
    separate();
    AppendJsonString(out_, name);
    out_ += ':';
    afterKey_ = true;
    return *this;
}

Json& Json::String(std::string_view utf8)
{
    separate();
    AppendJsonString(out_, utf8);
    return *this;
}

Json& Json::String1251(std::string_view bytes) { return String(song::Cp1251ToUtf8(bytes)); }

Json& Json::Number(long long value)
{
    separate();
    out_ += std::to_string(value);
    return *this;
}

Json& Json::Fraction(double value)
{
    separate();
    // NaN and infinities have no JSON form, so they are written as 0. Values print with four
    // decimals, so 0.5 is written as 0.5000.
    if (!std::isfinite(value))
        value = 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", value);
    out_ += buf;
    return *this;
}

Json& Json::Bool(bool value)
{
    separate();
    out_ += value ? "true" : "false";
    return *this;
}

Json& Json::Null()
{
    separate();
    out_ += "null";
    return *this;
}

} // namespace stage
