#pragma once
// The installer's and the builder's scans followed literally, record by record, to check the
// fast functions against.

#include "maintenance/update_builder.h"
#include "maintenance/update_installer.h"

namespace reference {

maint::InstallResult InstallUpdate(store::Catalogue& catalogue, store::TClientDataSet& update,
                                   const std::string& fileName);

maint::WriteResult WriteUpdate(store::TClientDataSet& songs, store::TClientDataSet& update,
                               const std::string& fileName, std::vector<std::string>& updateList);

} // namespace reference
