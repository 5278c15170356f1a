#pragma once
// Rewriting the three catalogue files from the records the tables hold.

#include "maintenance/progress.h"
#include "store/catalogue.h"

#include <string>

namespace maint {

// The label texts of the three passes, in the order they run (1251 text).
std::string ReindexLabel(const std::string& fileName);

// Rewrites Soong.xml, Groop.xml and AlboomList.xml in that order, each from a copy of its table:
// songs and albums unlinked for the copy (so ordered by group) and linked again from the new
// file, groups copied in the table's current order and left open and bound to its file. Each file
// is replaced only once its new content is complete; a failure leaves the old file and throws
// EngineError, after linking the songs and albums tables again. At the end (and after a failure)
// the groups table is positioned on `currentGroup` unless it is "no". Gauge 1 counts the records
// of the running pass; the label names it.
void Reindex(store::Catalogue& catalogue, const std::string& currentGroup, const Progress& progress = {});

} // namespace maint
