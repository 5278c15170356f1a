#pragma once
// What the window "Песни на телефонах" remembers from one run to the next, beside the catalogue in
// PhonePages.xml (a side file like the others: missing means off, damaged is reported once and
// left alone): whether the pages were on, their token, their port and whether the playing view leads.

#include "store/side_file.h"

#include <string>

namespace stage {

inline constexpr const char* kSettingsFile = "PhonePages.xml";
// The port the pages try first.
inline constexpr int kDefaultPort = 8765;

struct StageState {
    bool on = false;
    std::string token; // empty: none made yet
    int port = kDefaultPort;
    bool leader = true;
    bool operator==(const StageState&) const = default;
};

class StageSettings {
public:
    void SetPath(std::string path) { file_.SetPath(std::move(path)); }
    // The remembered state; the defaults when the file is missing or damaged.
    StageState Load();
    const std::string& Damage() const { return file_.Damage(); }
    bool TakeDamageReport() { return file_.TakeDamageReport(); }
    // Writes the state atomically; a damaged file is left as it is. Throws store::FileWriteError.
    void Save(const StageState& state);

private:
    store::SideFile file_;
};

} // namespace stage
