// The menu commands of the main window.
#include "shell/menus.h"

#include "media/mci_control.h"
#include "shell/main_window.h"

#include <QAction>
#include <cstdio>
#include <cstdlib>

namespace gb {

namespace {

// Ends the process without unwinding: no destructor, no queued event and no
// handler of any window runs after the CD player was told to stop.
void endProcessNow() {
    std::fflush(nullptr);
    std::_Exit(0);
}

Menus::EndProgram& endProgram() {
    static Menus::EndProgram end = endProcessNow;
    return end;
}

} // namespace

Menus::EndProgram Menus::installEndProgram(EndProgram end) {
    EndProgram previous = std::move(endProgram());
    endProgram() = end ? std::move(end) : EndProgram(endProcessNow);
    return previous;
}

Menus::Menus(Form1& form) : form_(form) {
    connect(form.quit, &QAction::triggered, this, &Menus::quit_Click);
    // The desktop's own way to close the window (a close button some
    // window managers and compositors draw whatever the window asks, a key,
    // a task bar's menu) means Quit, the program's only way out.
    connect(&form, &Form::QueryClose, this, &Menus::quit_Click);
    connect(form.Mini, &QAction::triggered, this, &Menus::Mini_Click);
    connect(form.ce, &QAction::triggered, this, &Menus::ce_Click);
    connect(form.ff, &QAction::triggered, this, &Menus::ff_Click);
    connect(form.Contents, &QAction::triggered, this, &Menus::Contents_Click);
}

Menus::~Menus() {
    // The help window refers to the main window, which goes with us.
    delete form11_.data();
}

void Menus::quit_Click() {
    form_.MMControl4->setCommand(QStringLiteral("stop"));
    endProgram()();
}

void Menus::Mini_Click() {
    form_.setWindowStateValue(1);
}

void Menus::ce_Click() {
    CenterOnScreen(form_);
    // Where the desktop places every window itself, the window is mapped
    // afresh for the compositor to place it anew.
    placeAfresh(&form_);
}

void Menus::ff_Click() {
    if (form11_) { // already open: the main window is hidden meanwhile
        form11_->raise();
        return;
    }
    form_.hide();
    form11_ = new Form11(&form_);
    form11_->show();
}

void Menus::Contents_Click() {
    CommonDialog& dialog = *form_.CommonDialog1;
    dialog.setHelpFile(QStringLiteral("gbhelp.hlp"));
    dialog.setHelpCommand(3);
    dialog.ShowHelp();
}

} // namespace gb
