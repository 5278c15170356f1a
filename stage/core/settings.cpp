#include "stage/core/settings.h"

#include "stage/core/token.h"

#include <charconv>

namespace stage {

namespace {

const store::SideColumn kColumns[] = {{"On", 1}, {"Token", 64}, {"Port", 5}, {"Leader", 1}};
enum Column { kOn, kToken, kPort, kLeader };

} // namespace

StageState StageSettings::Load()
{
    file_.Load(kColumns);
    StageState s;
    if (file_.Rows().empty())
        return s;
    const auto& r = file_.Rows().front();
    s.on = r[file_.At(kOn)] == "1";
    s.leader = r[file_.At(kLeader)] != "0";
    // A token that is not one of ours (edited by hand, cut short) is not taken.
    if (IsTokenShaped(r[file_.At(kToken)]))
        s.token = r[file_.At(kToken)];
    const std::string& port = r[file_.At(kPort)];
    int p = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), p);
    if (ec == std::errc{} && end == port.data() + port.size() && p > 0 && p < 65536)
        s.port = p;
    return s;
}

void StageSettings::Save(const StageState& state)
{
    file_.Load(kColumns);
    if (!file_.Damage().empty())
        return; // left as it is, like every damaged side file
    store::SideFile::Row row(file_.Width());
    row[file_.At(kOn)] = state.on ? "1" : "0";
    row[file_.At(kToken)] = state.token;
    row[file_.At(kPort)] = std::to_string(state.port);
    row[file_.At(kLeader)] = state.leader ? "1" : "0";
    file_.Rows().assign(1, row);
    file_.Write({&file_.Rows().front()});
}

} // namespace stage
