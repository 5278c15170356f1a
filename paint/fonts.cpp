#include "paint/fonts.h"

#include <QFont>

namespace {

struct Substitute {
    const char* family;
    const char* lookAlikes[2];
};

// URW Gothic shares Century Gothic's geometric design. Liberation Sans and Liberation Mono share the
// metrics of Arial and Courier New, so lines break where the windows expect; all four carry Cyrillic.
// The second choice covers a machine with only one of the two font packages.
constexpr Substitute kSubstitutes[] = {
    {"Century Gothic", {"URW Gothic", "Liberation Sans"}},
    {"MS Sans Serif", {"Liberation Sans", "Nimbus Sans"}},
    {"Courier New", {"Liberation Mono", "Nimbus Mono PS"}},
};

} // namespace

QStringList fontSubstitutesFor(const QString& family)
{
    for (const Substitute& s : kSubstitutes) {
        if (family.compare(QLatin1String(s.family), Qt::CaseInsensitive) == 0)
            return {QString::fromLatin1(s.lookAlikes[0]), QString::fromLatin1(s.lookAlikes[1])};
    }
    return {};
}

void installFontSubstitutes()
{
    for (const Substitute& s : kSubstitutes) {
        const QString family = QString::fromLatin1(s.family);
        QFont::removeSubstitutions(family); // a second call must not pile up duplicates
        QFont::insertSubstitutions(family, fontSubstitutesFor(family));
    }
}
