// The menu commands of the main window: Quit, Minimize, Center Window, File
// Format Help and Help Contents. (The Logo Change Menu command belongs to the
// logo changer.)
#pragma once

#include "formathelp/form11.h"

#include <QObject>
#include <QPointer>
#include <functional>

namespace gb {

class Form1;

class Menus : public QObject {
    Q_OBJECT
public:
    explicit Menus(Form1& form);
    ~Menus() override;

    // Stops the CD player, then ends the program at once.
    void quit_Click();
    void Mini_Click();
    void ce_Click();
    // Hides the main window and opens the File Format Help window.
    void ff_Click();
    void Contents_Click();

    // The File Format Help window while it is open.
    Form11* form11() const { return form11_; }

    // How Quit ends the program. The default ends the process on the spot,
    // so that no further handler of any window runs; tests install a
    // function that records the call instead. Returns the previous one.
    using EndProgram = std::function<void()>;
    static EndProgram installEndProgram(EndProgram end);

private:
    Form1& form_;
    QPointer<Form11> form11_;
};

} // namespace gb
