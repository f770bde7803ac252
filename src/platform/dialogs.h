// Modal message box and input box, behind an interface that tests replace
// with a scripted double.
#pragma once

#include <QString>

namespace gb {

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A modal message box: title, prompt, information icon, one OK button.
    virtual void messageBox(const QString& title, const QString& prompt) = 0;
    // A modal input box: title, prompt, one text field pre-filled with
    // `text`, OK and Cancel. Cancel gives "".
    virtual QString inputBox(const QString& title, const QString& prompt, const QString& text) = 0;

    // The dialogs in use: Qt's, or the ones a test installed.
    static Dialogs& current();
    // Installs a replacement (not owned); nullptr goes back to Qt's.
    static void install(Dialogs* dialogs);
};

} // namespace gb
