// Program entry: the command line, one running program per prefix, the
// application object, the classic look, the start-up sequence.
#include "platform/dialogs.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/single_instance.h"
#include "platform/startup_probe.h"
#include "platform/window_manager.h"
#include "platform/window_system.h"
#include "shell/application.h"
#include "shell/command_line.h"
#include "shell/main_window.h"
#include "shell/open_files.h"
#include "shell/startup.h"

#include <QApplication>
#include <QList>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const QString kTitle = QStringLiteral("Glimmerbox 2.01");

// A failure before the main window exists: a message box for the desktop,
// the same words on standard error for a terminal, exit status 1.
int cannotStart(const QString& reason) {
    std::fprintf(stderr, "glimmerbox: %s\n",
                 qPrintable(QString(reason).replace(QLatin1String("\n\n"), QLatin1String(" "))));
    gb::Dialogs::current().messageBox(kTitle, reason);
    return 1;
}

} // namespace

int main(int argc, char* argv[]) {
    // Help, the version and a command line we do not understand need no
    // display: they are answered before the application object connects to
    // one.
    if (const gb::CommandLine early = gb::parseCommandLine(
            gb::withoutToolkitOptions(gb::argumentBytes(argc, argv)), gb::currentHostFolder());
        early.action != gb::CommandLine::Action::Run)
        return gb::printCommandLineOutcome(early);

    gb::chooseWindowSystem(argc, argv);
    QApplication app(argc, argv);
    // The application object has taken its own options (-style, -platform)
    // out of argv; the rest is ours.
    const gb::CommandLine line =
        gb::parseCommandLine(gb::argumentBytes(argc, argv), gb::currentHostFolder());
    if (line.action != gb::CommandLine::Action::Run)
        return gb::printCommandLineOutcome(line);
    gb::applyClassicLook(app);
    gb::reportFirstPaintIfAsked();

    const gb::DriveMap drives = gb::DriveMap::system();
    gb::SingleInstance instance(gb::handoverPointName(drives.prefix()));
    switch (instance.start(line.files)) {
    case gb::SingleInstance::Role::HandedOver:
        return 0;
    case gb::SingleInstance::Role::Failed:
        return cannotStart(instance.reason() +
                           (line.files.isEmpty()
                                ? QStringLiteral("\n\nGlimmerbox cannot start.")
                                : QStringLiteral("\n\nThe files were not opened. Close the "
                                                 "Glimmerbox that runs (end it if it hangs) "
                                                 "and start again.")));
    case gb::SingleInstance::Role::Running:
        break;
    }

    // Files handed over by later starts, in the order they came. They wait
    // while the start-up asks its first-start question and while earlier
    // files are being opened (a message about one of them runs the event
    // loop, and another start may hand over meanwhile).
    QList<QStringList> waiting;
    if (!line.files.isEmpty())
        waiting << line.files;
    gb::Form1* window = nullptr;
    bool opening = false;
    const auto openWaiting = [&] {
        if (!window || opening)
            return;
        opening = true;
        while (!waiting.isEmpty()) {
            const QStringList files = waiting.takeFirst();
            gb::bringToFront(window);
            if (!files.isEmpty())
                gb::openHostFiles(*window, files);
        }
        opening = false;
    };
    QObject::connect(&instance, &gb::SingleInstance::handedOver, [&](const QStringList& files) {
        waiting << files;
        openWaiting();
    });

    if (const gb::Status created = drives.ensureCreated(); !created)
        return cannotStart(created.reason() + QStringLiteral("\n\nGlimmerbox cannot start."));

    gb::Form5 preloader(gb::Files(drives), gb::Dialogs::current());
    std::unique_ptr<gb::Form1> mainWindow = preloader.Form_Load();
    if (!mainWindow)
        return 1;
    window = mainWindow.get();
    openWaiting();
    // The program ends through File > Quit, which ends the process itself.
    return app.exec();
}
