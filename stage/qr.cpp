/*
 * Turns text into a QR code through libqrencode, either as a square grid of modules or as terminal
 * text in which each line carries two module rows.
 */
#include "stage/qr.h"

#include <qrencode.h>

#include <memory>

namespace stage {

std::vector<std::vector<bool>> QrModules(const std::string& text)
{
    // Version 0 lets libqrencode pick the smallest size that fits at level M, and the unique_ptr
    // frees the code with QRcode_free on every path.
    std::unique_ptr<QRcode, void (*)(QRcode*)> code(QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M), QRcode_free);
    std::vector<std::vector<bool>> out;
    if (!code)
        return out;
    const int n = code->width;
    out.assign(static_cast<size_t>(n), std::vector<bool>(static_cast<size_t>(n)));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            out[static_cast<size_t>(y)][static_cast<size_t>(x)] = code->data[y * n + x] & 1;
    return out;
}

std::string QrText(const std::string& text)
{
    const auto modules = QrModules(text);
    if (modules.empty())
        return {};
    constexpr int quiet = 2;
    const int n = static_cast<int>(modules.size());
    // Coordinates are shifted by the quiet zone, and anything outside the code reads as light; for
    // n = 21 the square is 25 modules, drawn in 13 lines.
    const auto dark = [&](int y, int x) {
        y -= quiet;
        x -= quiet;
        return y >= 0 && x >= 0 && y < n && x < n && modules[static_cast<size_t>(y)][static_cast<size_t>(x)];
    };
    std::string out;
    for (int y = 0; y < n + 2 * quiet; y += 2) {
        for (int x = 0; x < n + 2 * quiet; ++x) {
            const bool top = !dark(y, x);
            // With an odd side the last line has no lower row, which is then drawn as dark.
            const bool bottom = y + 1 < n + 2 * quiet && !dark(y + 1, x);
            out += top && bottom ? "█" : top ? "▀" : bottom ? "▄" : " ";
        }
        out += '\n';
    }
    return out;
}

} // namespace stage
