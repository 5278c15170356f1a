#pragma once
// How the playing view itself was last left, for every song alike: theme, full screen, size and place,
// diagrams and wrapping. Kept beside the catalogue in PlayView.xml, a data-packet file of one row that
// follows the side files' rules: created when first needed, never required, a damaged one reported once
// and left as it is.

#include "store/side_file.h"

#include <string>

namespace store {

inline constexpr const char* kPlayViewFile = "PlayView.xml";

struct PlayViewState {
    bool dark = false;
    bool fullScreen = false;
    // The window's place and size when not full screen; width 0: never kept.
    int left = 0, top = 0, width = 0, height = 0;
    bool diagrams = true;
    bool wrap = true;
    bool operator==(const PlayViewState&) const = default;
};

class PlayView {
public:
    // The file's full path; nothing is read until the state is first needed.
    void SetPath(std::string path);
    const std::string& Path() const { return file_.Path(); }

    const std::string& Damage();
    // True the first time it is asked after a damaged read.
    bool TakeDamageReport();

    // The kept state, or the defaults.
    PlayViewState Get();
    // Keeps the state (nothing for a damaged file).
    void Set(const PlayViewState& state);

    bool HoldsChanges() const { return changed_; }
    // Writes the file atomically when it holds changes (never a damaged one). Throws FileWriteError.
    void Save();

private:
    void load();

    SideFile file_;
    bool changed_ = false;
};

} // namespace store
