// The main list's collation, one for the whole program: the windows' lists, the search's results
// and the command line all order names by it. For each 1251 byte a primary weight (0: ignored, as
// control characters and the soft hyphen are), and a secondary one that tells letters with marks
// (ё after е) from their base; the weights follow the Unicode collation's common order of scripts
// and letters, case-insensitive.
#include "order/order.h"

#include "song/codepage.h"

#include <cstdint>
#include <string>

namespace order {

namespace {

const uint8_t kPrimary[256] = {
      0,   0,   0,   0,   0,   0,   0,   0,   0,   1,   2,   3,   4,   5,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
      6,  14,  25,  44,  65,  45,  43,  19,  31,  32,  40,  55,  11,   8,  16,  41,
     67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  13,  12,  57,  58,  59,  15,
     39,  77,  78,  79,  80,  81,  82,  83,  84,  85,  86,  87,  88,  89,  90,  92,
     93,  94,  95,  96,  97,  99, 100, 101, 102, 103, 104,  33,  42,  34,  51,   7,
     50,  77,  78,  79,  80,  81,  82,  83,  84,  85,  86,  87,  88,  89,  90,  92,
     93,  94,  95,  96,  97,  99, 100, 101, 102, 103, 104,  35,  61,  36,  63,   0,
    111, 109,  22, 109,  28,  17,  47,  48,  66,  46, 123,  23, 126, 121, 132, 138,
    111,  20,  21,  26,  27,  49,   9,  10,   0,  98, 123,  24, 126, 121, 132, 138,
      6, 133, 133, 120,  64, 109,  62,  37, 112,  53, 113,  29,  60,   0,  54, 118,
     52,  56, 118, 118, 109, 105,  38,  18, 112,  91, 113,  30, 120, 116, 116, 118,
    106, 107, 108, 109, 110, 112, 114, 115, 117, 119, 121, 122, 124, 125, 127, 128,
    129, 130, 131, 133, 134, 135, 136, 137, 139, 140, 141, 142, 143, 144, 145, 146,
    106, 107, 108, 109, 110, 112, 114, 115, 117, 119, 121, 122, 124, 125, 127, 128,
    129, 130, 131, 133, 134, 135, 136, 137, 139, 140, 141, 142, 143, 144, 145, 146,
};

const uint8_t kSecondary[256] = {
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
      0,   1,   0,   1,   0,   0,   0,   0,   0,   0,   0,   0,   0,   1,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   1,   0,   0,
      0,   1,   1,   0,   0,   2,   0,   0,   1,   0,   0,   0,   0,   0,   0,   1,
      0,   0,   0,   0,   2,   0,   0,   0,   1,   0,   0,   0,   0,   0,   0,   1,
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
};

constexpr uint8_t kPeriod = 0x2E;
constexpr uint8_t kMiddleDot = 0xB7;

// Walks a name's collation elements, spelling out the three characters that sort as several:
// "…" as "...", "™" as "tm", "№" as "no"; and joining "l·" (either case) into one, as the
// collation does.
class Elements {
public:
    explicit Elements(std::string_view s) : s_(s) {}
    // False at the end; else the next element with a primary weight.
    bool next(uint8_t& primary, uint8_t& secondary)
    {
        while (true) {
            if (pendingCount_ > 0) {
                const uint8_t b = pending_[pendingIndex_++];
                --pendingCount_;
                primary = kPrimary[b];
                secondary = kSecondary[b];
                return true;
            }
            if (pos_ >= s_.size())
                return false;
            const uint8_t b = static_cast<uint8_t>(s_[pos_++]);
            if (b == 0x85 || b == 0x99 || b == 0xB9) {
                expand(b);
                continue;
            }
            if (kPrimary[b] == 0)
                continue;
            primary = kPrimary[b];
            secondary = kSecondary[b];
            if (joinsMiddleDot(b, pos_)) {
                ++pos_;
                secondary = 1; // "l·" is l with a mark, as "ŀ" is
            }
            return true;
        }
    }

private:
    bool joinsMiddleDot(uint8_t b, size_t next) const
    {
        return (b == 'L' || b == 'l') && next < s_.size() && static_cast<uint8_t>(s_[next]) == kMiddleDot;
    }
    void expand(uint8_t b)
    {
        pendingIndex_ = 0;
        if (b == 0x85) {
            pending_[0] = pending_[1] = pending_[2] = kPeriod;
            pendingCount_ = 3;
        } else {
            pending_[0] = b == 0x99 ? 't' : 'n';
            pending_[1] = b == 0x99 ? 'm' : 'o';
            pendingCount_ = 2;
        }
    }

    std::string_view s_;
    size_t pos_ = 0;
    uint8_t pending_[3] = {};
    int pendingIndex_ = 0;
    int pendingCount_ = 0;
};

// Negative, zero or positive as a orders before, alike or after b at one level.
int compareLevel(std::string_view a, std::string_view b, bool secondary)
{
    Elements ea(a), eb(b);
    uint8_t pa = 0, sa = 0, pb = 0, sb = 0;
    while (true) {
        const bool ha = ea.next(pa, sa);
        const bool hb = eb.next(pb, sb);
        if (!ha || !hb)
            return ha ? 1 : (hb ? -1 : 0);
        const int d = secondary ? int(sa) - int(sb) : int(pa) - int(pb);
        if (d != 0)
            return d;
    }
}

} // namespace

bool ListLess(std::string_view a, std::string_view b)
{
    if (const int c = compareLevel(a, b, false))
        return c < 0;
    if (const int c = compareLevel(a, b, true))
        return c < 0;
    // Alike for the collation: the characters' code points decide, as the list's tie-break does.
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const char16_t ca = song::kCp1251ToUnicode[static_cast<uint8_t>(a[i])];
        const char16_t cb = song::kCp1251ToUnicode[static_cast<uint8_t>(b[i])];
        if (ca != cb)
            return ca < cb;
    }
    return a.size() < b.size();
}

namespace {

// Writes a name's sort key byte by byte while `put` returns true. The primary weights (never 0)
// and a 0 after them: a name that is a start of another orders first. The secondary weights: as
// many as the primary ones, so compared only between names whose primary weights are equal. Then
// every byte's code point, high byte first.
template <class Put>
void writeKey(std::string_view name, Put put)
{
    uint8_t primary = 0, secondary = 0;
    Elements first(name);
    while (first.next(primary, secondary))
        if (!put(primary))
            return;
    if (!put(0))
        return;
    Elements second(name);
    while (second.next(primary, secondary))
        if (!put(secondary))
            return;
    for (const char c : name) {
        const char16_t u = song::kCp1251ToUnicode[static_cast<uint8_t>(c)];
        if (!put(static_cast<uint8_t>(u >> 8)) || !put(static_cast<uint8_t>(u & 0xFF)))
            return;
    }
}

} // namespace

void AppendListKey(std::string_view name, std::string& out)
{
    writeKey(name, [&](uint8_t b) {
        out += static_cast<char>(b);
        return true;
    });
}

void AppendListPrimaryKey(std::string_view name, std::string& out)
{
    for (size_t i = 0; i < name.size(); ++i) {
        const uint8_t b = static_cast<uint8_t>(name[i]);
        if ((b == 'L' || b == 'l') && i + 1 < name.size() && static_cast<uint8_t>(name[i + 1]) == kMiddleDot)
            ++i; // "l·" weighs as l at this level
        if (b == 0x85) {
            out.append(3, static_cast<char>(kPrimary[kPeriod]));
        } else if (b == 0x99 || b == 0xB9) {
            out += static_cast<char>(kPrimary[b == 0x99 ? uint8_t{'t'} : uint8_t{'n'}]);
            out += static_cast<char>(kPrimary[b == 0x99 ? uint8_t{'m'} : uint8_t{'o'}]);
        } else if (kPrimary[b]) {
            out += static_cast<char>(kPrimary[b]);
        }
    }
    out += '\0';
}

std::string ListKey(std::string_view name)
{
    std::string key;
    key.reserve(ListKeyBound(name.size()));
    AppendListKey(name, key);
    return key;
}

} // namespace order
