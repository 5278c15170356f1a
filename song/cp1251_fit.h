#pragma once
// Fitting typed or pasted text into code page 1251 without losing it silently: characters with a
// faithful 1251 form take it, and the others are named with the look-alikes that would stand for
// them, so a window can ask before anything differs from what the user saw.

#include <string>
#include <string_view>
#include <vector>

namespace song {

struct Cp1251Fit {
    std::string bytes;                    // the text in 1251, look-alikes put in
    std::vector<std::string> lacking;     // each character 1251 lacks, once, in order of appearance (UTF-8)
    std::vector<std::string> lookAlikes;  // what stands for each of them (UTF-8): a Latin letter
                                          // with marks becomes its base letter, anything else "?"
};

// Fits UTF-8 text into 1251. Typographic quotes and dashes, the sharp and flat signs (# and b),
// the other hyphens, minus and spaces of Unicode take their 1251 form without a question;
// zero-width characters are left out.
Cp1251Fit FitToCp1251(std::string_view utf8);

// Adds each character of `more` (with its look-alike) that `into` does not name yet, so several
// texts are asked about once.
void AddLacking(Cp1251Fit& into, const Cp1251Fit& more);

} // namespace song
