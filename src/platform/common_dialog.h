// The common-dialog control, used for its help-viewer call only.
#pragma once

#include <QObject>
#include <QString>

namespace gb {

class CommonDialog : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // HelpCommand values: close the help viewer; show the contents topic.
    static constexpr int kHelpQuit = 2;
    static constexpr int kHelpContents = 3;

    QString HelpFile() const { return helpFile_; }
    void setHelpFile(const QString& file) { helpFile_ = file; }
    int HelpCommand() const { return helpCommand_; }
    void setHelpCommand(int command) { helpCommand_ = command; }
    // Starts the help viewer on HelpFile with HelpCommand and returns at once.
    // A help file that cannot be found is reported in a message box.
    void ShowHelp();

private:
    QString helpFile_;
    int helpCommand_ = 0;
};

} // namespace gb
