/*
 * Stores the play view's look and window geometry in the first and only row of a side file, loaded
 * on first use. Get reads that row into a state, taking defaults for a missing row or unreadable
 * cells. Set rewrites every column when the state differs and marks it changed. Save writes only
 * when changed, and never over a damaged file.
 */
#include "store/play_view.h"

#include <array>
#include <charconv>

namespace store {

namespace {

enum Column { kDark, kFull, kLeft, kTop, kWidth, kHeight, kDiagrams, kWrap, kColumns };

constexpr std::array<SideColumn, kColumns> kColumnDefs = {{
    {"Dark", 1}, {"FullScreen", 1}, {"Left", 6}, {"Top", 6}, {"Width", 6}, {"Height", 6}, {"Diagrams", 1}, {"Wrap", 1},
}};

int number(const std::string& text, int fallback)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // An unreadable, partial or empty cell gives the column's own default.
    return ec != std::errc() || end != text.data() + text.size() || text.empty() ? fallback : value;
}

} // namespace

void PlayView::SetPath(std::string path)
{
    *this = PlayView();
    file_.SetPath(std::move(path));
}

void PlayView::load() { file_.Load(kColumnDefs); }

const std::string& PlayView::Damage()
{
    load();
    return file_.Damage();
}

bool PlayView::TakeDamageReport()
{
    load();
    return file_.TakeDamageReport();
}

PlayViewState PlayView::Get()
{
    load();
    PlayViewState s;
    if (!file_.Damage().empty() || file_.Rows().empty())
        return s;
    const SideFile::Row& r = file_.Rows().front();
    auto value = [&](Column c, int fallback) { return number(r[file_.At(c)], fallback); };
    s.dark = value(kDark, 0) != 0;
    s.fullScreen = value(kFull, 0) != 0;
    s.left = value(kLeft, 0);
    s.top = value(kTop, 0);
    s.width = std::max(0, value(kWidth, 0));
    s.height = std::max(0, value(kHeight, 0));
    s.diagrams = value(kDiagrams, 1) != 0;
    s.wrap = value(kWrap, 1) != 0;
    // Both sizes are cleared when either is zero, so a state never carries half a size.
    if (s.width == 0 || s.height == 0)
        s.width = s.height = 0;
    return s;
}

void PlayView::Set(const PlayViewState& state)
{
    load();
    // Comparing against Get() leaves an unchanged state unwritten, with no row created and no save
    // pending.
    if (!file_.Damage().empty() || Get() == state)
        return;
    if (file_.Rows().empty())
        file_.Rows().emplace_back(file_.Width());
    SideFile::Row& r = file_.Rows().front();
    // Booleans are stored as 0 or 1.
    const std::array<int, kColumns> values = {state.dark,  state.fullScreen, state.left,     state.top,
                                              state.width, state.height,     state.diagrams, state.wrap};
    for (int c = 0; c < kColumns; ++c)
        r[file_.At(static_cast<size_t>(c))] = std::to_string(values[static_cast<size_t>(c)]);
    changed_ = true;
}

void PlayView::Save()
{
    if (!changed_ || !file_.Damage().empty())
        return;
    // changed_ is set only after Set has ensured a row exists, so front() is valid here.
    file_.Write({&file_.Rows().front()});
    changed_ = false;
}

} // namespace store
