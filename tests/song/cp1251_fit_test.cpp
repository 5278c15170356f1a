/*
 * Checks FitToCp1251, which turns typed UTF-8 into 1251 bytes. Quotes, dashes, narrow and thin
 * spaces and music signs are mapped to a 1251 form without being reported. Any other missing
 * character is listed in lacking, in order and with repeats, beside the look-alike written for it.
 * A broken byte is listed as U+FFFD.
 */
#include "song/cp1251_fit.h"

#include "song/codepage.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp1251Fit, FaithfulFormsAreTakenWithoutQuestionAndOthersAreNamedWithTheirLookAlikes)
{
    struct Case {
        const char* typed;
        const char* stored; // UTF-8 of the 1251 bytes
        std::vector<std::string> lacking, lookAlikes;
    };
    const Case cases[] = {
        {"Кино «Звезда» — 1989", "Кино «Звезда» — 1989", {}, {}},
        {"F♯m B♭ C♯", "F#m Bb C#", {}, {}},
        {"‘a’ “b” „c“ – ‒ ― ‐ ‑ −", "‘a’ “b” „c“ – – — - - -", {}, {}},
        {"2\u202F000\u2009м\u200B!", "2\u00A0000 м!", {}, {}},
        {"Björk", "Bjork", {"ö"}, {"o"}},
        {"Øystein ø ö", "Oystein o o", {"Ø", "ø", "ö"}, {"O", "o", "o"}},
        {"Straße Æ é Ł ž", "Strasse AE e L z", {"ß", "Æ", "é", "Ł", "ž"}, {"ss", "AE", "e", "L", "z"}},
        {"♪ la ♪ 日本", "? la ? ??", {"♪", "日", "本"}, {"?", "?", "?"}},
        {"a\xFF" "b", "a?b", {"\uFFFD"}, {"?"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // lacking and lookAlikes run side by side, one entry per replaced character; ß, for
        // example, pairs with "ss".
        const song::Cp1251Fit fit = song::FitToCp1251(c.typed);
        EXPECT_EQ(song::Cp1251ToUtf8(fit.bytes), c.stored);
        EXPECT_EQ(fit.lacking, c.lacking);
        EXPECT_EQ(fit.lookAlikes, c.lookAlikes);
    }
}

} // namespace
