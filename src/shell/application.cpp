// The classic look shared by every window.
#include "shell/application.h"

#include "platform/controls/control.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>
#include <QStyleFactory>

namespace gb {

const QIcon& programIcon() {
    // Kept for the life of the process: pixmaps must not outlive the
    // application object, and a static one would at exit.
    static const QIcon* const icon = new QIcon(QStringLiteral(":/icons/glimmerbox.png"));
    return *icon;
}

void applyClassicLook(QApplication& app) {
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows")))
        app.setStyle(style);
    QPalette pal = app.style()->standardPalette();
    pal.setColor(QPalette::Window, lightGrey());
    pal.setColor(QPalette::Button, lightGrey());
    pal.setColor(QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::ButtonText, Qt::black);
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    pal.setColor(QPalette::Highlight, QColor(0, 0, 128));
    pal.setColor(QPalette::HighlightedText, Qt::white);
    // Disabled controls and menu entries show grey text, so that an
    // unavailable command (Logo Change Menu at start) looks unavailable.
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        pal.setColor(QPalette::Disabled, role, QColor(128, 128, 128));
    app.setPalette(pal);
    app.setFont(windowFont());
    // Menus read in the regular weight, as the classic menus do.
    app.setFont(windowFont(false), "QMenuBar");
    app.setFont(windowFont(false), "QMenu");
    app.setWindowIcon(programIcon());
    app.setApplicationName(QStringLiteral("Glimmerbox"));
    app.setApplicationVersion(QStringLiteral("2.01"));
    app.setDesktopFileName(QStringLiteral("glimmerbox"));
}

} // namespace gb
