// The main window's commands on songs and groups: new record, edit, delete.
#include "ui/main/main_window.h"

namespace ui {

void TForm1::N4Click() {}
void TForm1::N5Click() {}
void TForm1::N6Click() {}

} // namespace ui
