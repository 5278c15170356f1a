#pragma once
// A small JSON writer for the phone pages' answers: strings go in as UTF-8 and come out with
// every character a browser could take for markup or a line end escaped, so an answer read as
// HTML by mistake still carries no tag.

#include <string>
#include <string_view>

namespace stage {

class Json {
public:
    Json& BeginObject();
    Json& EndObject();
    Json& BeginArray();
    Json& EndArray();
    // The next member's name, inside an object.
    Json& Key(std::string_view name);
    // A UTF-8 string.
    Json& String(std::string_view utf8);
    // A code page 1251 string.
    Json& String1251(std::string_view bytes);
    Json& Number(long long value);
    Json& Fraction(double value);
    Json& Bool(bool value);
    Json& Null();

    const std::string& Text() const { return out_; }
    std::string Take() { return std::move(out_); }

private:
    void separate();
    std::string out_;
    bool first_ = true;
    bool afterKey_ = false;
};

// A UTF-8 string as a JSON string literal, quotes included.
void AppendJsonString(std::string& out, std::string_view utf8);

} // namespace stage
