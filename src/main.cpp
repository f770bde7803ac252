// Program entry: the application object, the classic look, the start-up sequence.
#include "platform/dialogs.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "shell/application.h"
#include "shell/main_window.h"
#include "shell/startup.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    gb::applyClassicLook(app);

    const gb::DriveMap drives = gb::DriveMap::system();
    if (const gb::Status created = drives.ensureCreated(); !created) {
        gb::Dialogs::current().messageBox(QStringLiteral("Glimmerbox 2.01"),
                                          created.reason() +
                                              QStringLiteral("\n\nGlimmerbox cannot start."));
        return 1;
    }

    gb::Form5 preloader(gb::Files(drives), gb::Dialogs::current());
    std::unique_ptr<gb::Form1> mainWindow = preloader.Form_Load();
    if (!mainWindow)
        return 1;
    // The program ends through File > Quit, which ends the process itself.
    return app.exec();
}
