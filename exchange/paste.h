#pragma once
// A song pasted from a web page or a message: the clipboard's plain text or HTML made the
// catalogue's text, its title (and group) guessed from a first line such as "Исполнитель - Название".

#include <string>
#include <string_view>
#include <vector>

namespace exchange {

struct PastedSong {
    std::string group, title; // 1251, as written (not upper-cased); empty when the text names none
    std::string text;         // 1251, lines ending with CR LF
    // Characters 1251 lacks, once each, and what stands for them now (UTF-8).
    std::vector<std::string> lacking, lookAlikes;
};

// The text a clipboard's HTML shows (UTF-8): the <pre> blocks when there are any (the last heading
// before them as a first line of its own), else the whole
// page; line breaks where <br>, paragraphs, divisions, list items and table rows end them; every
// other tag left out with what it marks kept (chords in <b> or <span>); entities as their characters.
std::string HtmlText(std::string_view html);

// A pasted song (UTF-8; HTML when `html`): [ch]…[/ch] chord marks left out, no-break spaces as
// blanks, tabs widened to their columns (every 8), blanks ending lines and empty lines around the
// song left out; a first line "Группа - Название" (or with – —) gives the group and the title, a
// short first line followed by an empty line the title, and that line is no part of the text. The
// text is fitted into 1251 as the windows fit typed text.
PastedSong ParsePastedSong(std::string_view utf8, bool html);

} // namespace exchange
