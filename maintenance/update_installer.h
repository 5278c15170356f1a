#pragma once
// Installing an update file into the catalogue.

#include "maintenance/progress.h"
#include "store/catalogue.h"

#include <string>

namespace maint {

// Counts of one install run.
struct InstallResult {
    bool noFile = false; // no accepted file: the window warns NoFileChosenText() before the report
    int installed = 0;
    int skipped = 0;
};

// Installs every record of `update` (open on the accepted file `fileName`, the installer's edit
// text) into the catalogue, whose songs and albums tables must be unlinked: a missing group and a
// missing album are added, a present song (group and title joined, and text, equal) is skipped,
// a title present with another text gets the suffix " VER." + n. An empty `fileName`, or one that
// no longer exists, installs nothing and sets noFile. Gauge 1 counts update records, gauge 2 the
// catalogue table last searched. Engine errors propagate; records posted before stay posted.
InstallResult InstallUpdate(store::Catalogue& catalogue, store::TClientDataSet& update,
                            const std::string& fileName, const Progress& progress = {});

// "Установлено: X записей из Y. пропущено совпадений Z." with Y = Gauge1's MaxValue (1251 text).
std::string InstallReport(const InstallResult& result, int gauge1Max);

} // namespace maint
