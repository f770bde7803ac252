// The multimedia control (command words not carried out yet).
#include "media/mci_control.h"

namespace gb {

MciControl::MciControl(QWidget* parent) : QWidget(parent), Control(this) {}
MciControl::~MciControl() = default;

void MciControl::setCommand(const QString& command) {
    lastCommand_ = command;
    log_ << command;
    emit commandSent(command);
    error_ = QStringLiteral("not available");
}

qint32 MciControl::Length() const { return 0; }
qint32 MciControl::Position() const { return 0; }
qint32 MciControl::Track() const { return 0; }

} // namespace gb
