// The program's own pictures, embedded from assets/assets.qrc: one place where the windows get them.
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

namespace Pictures {

// The 32 x 32 pictures of menu items and tool buttons.
enum class Tool {
    Back,         // main window: back to the groups
    Add,          // main window: new record
    Edit,         // main window and song text window: edit
    Delete,       // main window: delete
    Exit,         // main window: exit
    About,        // main window: about the program
    Apply,        // song text window: apply the edit
    Cancel,       // song text window: cancel the edit
    Print,        // song text window: print
    Close,        // song text window: close
    Save,         // song text window: save as a text file
    FontSettings, // song text window: font dialog
    FontLarger,   // song text window: font size + 1
    FontSmaller,  // song text window: font size - 1
};

// The 32 x 32 pictures of the update builder's and installer's flat picture buttons.
enum class Button {
    FolderArrow,     // yellow folder, green arrow curving up and right: open or create the update file
    ArrowDown,       // add to the update
    ArrowCurveRight, // add all
    ArrowUp,         // remove from the update
    ArrowCurveLeft,  // cancel all
    CheckMark,       // write the changes to the file
};

// The 655 x 472 photograph behind the main window's list and the about window, decoded by libjpeg.
QImage photograph();

// The 176 x 121 drawing with a transparent background, for the main window's and about window's corner.
QPixmap drawing();

// A menu item's or tool button's picture.
QIcon icon(Tool id);

// Resource path of a tool picture, for image lists that load files themselves.
QString path(Tool id);

// A picture button's picture, with its background colour (that of its bottom-left pixel) transparent.
QPixmap speedButton(Button id);

// The picture as stored, background still opaque: what speedButton() starts from.
QImage speedButtonSource(Button id);

// Makes every pixel of the bottom-left pixel's colour transparent, the rest opaque as it was.
QImage withBottomLeftTransparent(const QImage& picture);

// The program's window icon, in several sizes.
QIcon windowIcon();

} // namespace Pictures
