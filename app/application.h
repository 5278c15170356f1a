#pragma once
// Creates the program's windows once, main window first, and wires them together.

#include <memory>
#include <string>

class QWidget;

namespace ui {
class Prompts;
class TForm1;
class TForm2;
class TForm3;
class TForm4;
class TForm5;
class TForm6;
class TForm7;
class TForm8;
} // namespace ui

namespace app {

// When the main window reads the catalogue: while it is created, or on a worker thread started
// once every window exists (the program's start: the about window is up at once).
enum class CatalogueLoad { Now, InBackground };

class Windows {
public:
    Windows(ui::Prompts& prompts, const std::string& appDir, CatalogueLoad load = CatalogueLoad::Now);
    ~Windows();
    ui::TForm1& main() { return *form1_; }
    // Restores a minimised main window and brings it to the front.
    void BringMainWindowForward();

private:
    std::unique_ptr<ui::TForm1> form1_;
    std::unique_ptr<ui::TForm2> form2_;
    std::unique_ptr<ui::TForm3> form3_;
    std::unique_ptr<ui::TForm4> form4_;
    std::unique_ptr<ui::TForm5> form5_;
    std::unique_ptr<ui::TForm6> form6_;
    std::unique_ptr<ui::TForm7> form7_;
    std::unique_ptr<ui::TForm8> form8_;
};

// The folder of the running executable, ending with a separator, in the file system's encoding;
// needs no application object.
std::string ExecutableDir();

// What the program says and does without a graphical display: the toolkit would abort with its own
// plugin message. Empty when a display (or a platform chosen by QT_QPA_PLATFORM or -platform) is
// there.
std::string NoDisplayMessage(int argc, char** argv);

// Names the application, loads the toolkit's Russian texts and maps the windows' fonts; call once
// after the application object.
void PrepareToolkit();

} // namespace app
