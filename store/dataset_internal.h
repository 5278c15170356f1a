#pragma once
// What the files of the table engine (store/dataset*.cpp) share among themselves; nothing else
// includes it.

#include <string>
#include <string_view>
#include <strings.h>
#include <vector>

namespace store::detail {

inline const std::string kEmpty;

inline bool sameNameNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The names of a field list ("A;B"), blanks dropped.
inline std::vector<std::string> splitFields(const std::string& list)
{
    std::vector<std::string> names;
    std::string cur;
    for (char c : list) {
        if (c == ';') {
            if (!cur.empty())
                names.push_back(cur);
            cur.clear();
        } else if (c != ' ') {
            cur.push_back(c);
        }
    }
    if (!cur.empty())
        names.push_back(cur);
    return names;
}

} // namespace store::detail
