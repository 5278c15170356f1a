#pragma once
// How a long maintenance loop tells its window how far it has got.

#include <functional>
#include <string>

namespace maint {

// Callbacks for the window's gauges (numbered 1 and 2) and progress label; any may be left empty.
struct Progress {
    // Sets a gauge's MaxValue.
    std::function<void(int gauge, int maxValue)> setMax;
    // Sets a gauge's Progress; the gauge clamps it to its range.
    std::function<void(int gauge, int value)> setProgress;
    // Sets the label that says what runs.
    std::function<void(const std::string& text)> setLabel;
    // Lets the windows repaint; called once per record or entry handled.
    std::function<void()> repaint;

    // Callers' shorthands that skip an empty callback.
    void max(int gauge, int value) const { if (setMax) setMax(gauge, value); }
    void progress(int gauge, int value) const { if (setProgress) setProgress(gauge, value); }
    void label(const std::string& text) const { if (setLabel) setLabel(text); }
    void paint() const { if (repaint) repaint(); }
};

} // namespace maint
