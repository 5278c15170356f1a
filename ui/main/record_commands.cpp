// The main window's commands that open the other windows.
#include "ui/main/main_window.h"

namespace ui {

void TForm1::OpenSongTextFor(const QString&) {}
void TForm1::N4Click() {}
void TForm1::N5Click() {}
void TForm1::N6Click() {}
void TForm1::N10Click() {}
void TForm1::N12Click() {}
void TForm1::N13Click() {}
void TForm1::N14Click() {}

} // namespace ui
