#pragma once
// Decoding song text files of unknown encoding into code page 1251.

#include <string>
#include <string_view>
#include <vector>

namespace exchange {

// How a file's bytes were read.
enum class Encoding { Utf8, Utf8Bom, Utf16Le, Utf16Be, Cp1251, Cp866, Koi8r };

// A text file's content as 1251 bytes.
struct DecodedText {
    Encoding encoding = Encoding::Cp1251;
    std::string text;  // 1251 bytes, line breaks as in the file
    int replaced = 0;  // characters 1251 cannot hold, each now a look-alike or '?'
    // Of UTF-8 text: each character 1251 lacks, once, and the look-alike that stands for it.
    std::vector<std::string> lacking, lookAlikes;
    bool isText = true; // false for bytes no text file holds (NUL and other control bytes)
};

// Tells the encoding apart by the bytes: a byte-order mark; else valid UTF-8 with some non-ASCII
// byte; else 1251 or 866, whichever makes more of the high bytes Russian letters (1251 on a tie);
// and KOI8-R over 1251 when it makes more of them the most frequent small Russian letters.
DecodedText DecodeText(std::string_view bytes);

// The bytes read in the given single-byte or UTF-8 encoding, whatever they look like (a byte-order
// mark still decides); for a file whose name says its encoding.
DecodedText DecodeTextAs(std::string_view bytes, Encoding encoding);

} // namespace exchange
