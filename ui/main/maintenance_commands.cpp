// The main window's catalogue maintenance commands: install update, create update, reindex.
#include "ui/main/main_window.h"

namespace ui {

void TForm1::N12Click() {}
void TForm1::N13Click() {}
void TForm1::N14Click() {}

} // namespace ui
