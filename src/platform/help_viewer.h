// The help viewer: a small window of its own that shows the pages of a help
// set, starting at its contents topic. The program's help set is shipped as
// HTML pages in the resources and named by its classic file name.
#pragma once

#include "platform/status.h"

#include <QUrl>
#include <QWidget>

class QPushButton;
class QTextBrowser;

namespace gb {

class HelpViewer : public QWidget {
    Q_OBJECT
public:
    // Where the pages of the help set named by a help file live: ":/help"
    // for "gbhelp.hlp" (matched without regard to case or folder); empty for
    // a help set that does not exist.
    static QString helpSetFolder(const QString& helpFile);

    // Shows the contents topic of a help set in the viewer window, creating
    // the window on first use and raising it afterwards; returns at once.
    // Fails, showing nothing, when there is no such help set.
    static Status showContents(const QString& helpFile);
    // Closes the viewer window, if open.
    static void closeViewer();
    // The viewer window while it is open.
    static HelpViewer* current();

    QTextBrowser* browser() const { return browser_; }
    // The page shown.
    QUrl source() const;

private:
    HelpViewer();
    void goToContents();
    void updateTitle();

    QTextBrowser* browser_;
    QPushButton* contents_;
    QPushButton* back_;
    QPushButton* forward_;
    QUrl contentsUrl_;
};

} // namespace gb
