/*
 * Hands out the program's embedded pictures from the resource tree under :/pictures, and registers
 * the resource file the first time any loader needs it. Tool and Button values map to file stems
 * through toolName and buttonName. The photograph and the drawing are loaded once and kept in
 * function statics. Tool icons, button pictures and the window icon are read again on each call.
 * speedButton passes speedButtonSource through withBottomLeftTransparent, which keys out the
 * background colour.
 */
#include "ui/common/pictures.h"

#include <QFile>

#include "ui/common/jpeg_decoder.h"

// The resource file lives in a static library, so nothing would pull it into the program: register it
// explicitly (the macro must stand outside any namespace).
static void registerAssets()
{
    Q_INIT_RESOURCE(assets);
}

namespace Pictures {

namespace {

void ensureAssets()
{
    // The function-local static is initialised once and thread-safely, so registerAssets runs on
    // the first call only; later calls cost just a flag check.
    static const bool registered = (registerAssets(), true);
    (void)registered;
}

const char* toolName(Tool id)
{
    switch (id) {
    case Tool::Back: return "back";
    case Tool::Add: return "add";
    case Tool::Edit: return "edit";
    case Tool::Delete: return "delete";
    case Tool::Exit: return "exit";
    case Tool::About: return "about";
    case Tool::Apply: return "apply";
    case Tool::Cancel: return "cancel";
    case Tool::Print: return "print";
    case Tool::Close: return "close";
    case Tool::Save: return "save";
    case Tool::FontSettings: return "font_settings";
    case Tool::FontLarger: return "font_larger";
    case Tool::FontSmaller: return "font_smaller";
    }
    // Reached only for a value outside the enum; the path then names a file with an empty stem.
    return "";
}

const char* buttonName(Button id)
{
    switch (id) {
    case Button::FolderArrow: return "folder_arrow";
    case Button::ArrowDown: return "arrow_down";
    case Button::ArrowCurveRight: return "arrow_curve_right";
    case Button::ArrowUp: return "arrow_up";
    case Button::ArrowCurveLeft: return "arrow_curve_left";
    case Button::CheckMark: return "check_mark";
    }
    return "";
}

QImage decodePhotograph()
{
    ensureAssets();
    QFile file(QStringLiteral(":/pictures/photograph.jpg"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // 32-bit pixels paint fastest when the main window stretches the photograph.
    return decodeJpeg(file.readAll()).convertToFormat(QImage::Format_RGB32);
}

} // namespace

QImage photograph()
{
    // If the open fails, the null image stays here for the rest of the run.
    static const QImage decoded = decodePhotograph(); // decoded once per run
    return decoded;
}

QPixmap drawing()
{
    static const QImage image = (ensureAssets(), QImage(QStringLiteral(":/pictures/drawing.png")));
    return QPixmap::fromImage(image);
}

QString path(Tool id)
{
    ensureAssets();
    return QStringLiteral(":/pictures/tools/%1.png").arg(QLatin1String(toolName(id)));
}

QIcon icon(Tool id)
{
    return QIcon(path(id));
}

QImage speedButtonSource(Button id)
{
    ensureAssets();
    return QImage(QStringLiteral(":/pictures/buttons/%1.png").arg(QLatin1String(buttonName(id))));
}

QImage withBottomLeftTransparent(const QImage& picture)
{
    if (picture.isNull())
        return {};
    QImage result = picture.convertToFormat(QImage::Format_ARGB32);
    // Alpha is forced to opaque on both sides of the comparison, so only RGB decides. With a
    // bottom-left pixel of 0xffc0c0c0, every pixel whose colour is c0c0c0 becomes 0, fully
    // transparent, whatever its alpha was.
    const QRgb key = result.pixel(0, result.height() - 1) | 0xff000000u;
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            if ((line[x] | 0xff000000u) == key)
                line[x] = 0;
        }
    }
    return result;
}

QPixmap speedButton(Button id)
{
    return QPixmap::fromImage(withBottomLeftTransparent(speedButtonSource(id)));
}

QIcon windowIcon()
{
    ensureAssets();
    QIcon result;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        result.addFile(QStringLiteral(":/pictures/icon/strumbook_%1.png").arg(size), QSize(size, size));
    return result;
}

} // namespace Pictures
