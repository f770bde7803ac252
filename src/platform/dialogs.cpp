// Qt's modal message and input boxes.
#include "platform/dialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace gb {

namespace {

// Each box is parented to the application's active window, or has none when no window is active.
class QtDialogs : public Dialogs {
public:
    void messageBox(const QString& title, const QString& prompt) override {
        QMessageBox box(QMessageBox::Information, title, prompt, QMessageBox::Ok,
                        QApplication::activeWindow());
        box.setObjectName(QStringLiteral("MsgBox"));
        box.exec();
    }
    QString inputBox(const QString& title, const QString& prompt, const QString& text) override {
        QInputDialog dialog(QApplication::activeWindow());
        dialog.setObjectName(QStringLiteral("InputBox"));
        dialog.setWindowTitle(title);
        dialog.setLabelText(prompt);
        dialog.setTextValue(text);
        dialog.setInputMode(QInputDialog::TextInput);
        // Any way out but OK, such as Cancel or the close button, gives an empty string.
        if (dialog.exec() != QDialog::Accepted)
            return QString();
        return dialog.textValue();
    }
};

// Set by install() and not owned, so it must outlive its use until another one or nullptr replaces
// it.
Dialogs* g_installed = nullptr;

} // namespace

Dialogs& Dialogs::current() {
    static QtDialogs real;
    return g_installed ? *g_installed : real;
}

void Dialogs::install(Dialogs* dialogs) { g_installed = dialogs; }

} // namespace gb
