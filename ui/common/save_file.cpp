/*
 * Runs write and catches only store::FileWriteError, showing its UserText in an error box; other
 * exceptions pass on.
 */
#include "ui/common/save_file.h"

#include "store/datapacket.h"
#include "ui/common/prompts.h"

namespace ui {

bool WriteShowingFailure(Prompts& prompts, QWidget* window, const std::function<void()>& write)
{
    try {
        write();
        return true;
    } catch (const store::FileWriteError& e) {
        prompts.Error(window, QString::fromStdString(e.UserText()));
        return false;
    }
}

} // namespace ui
