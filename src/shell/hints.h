// Status-line hints: one table of control, event and text, and one event
// filter that puts the text on the main window's status line.
#pragma once

#include <QObject>
#include <QString>
#include <span>

namespace gb {

class Form1;

enum class HintEvent { Move, Press, Click };

struct Hint {
    const char* control; // objectName of the control
    HintEvent event;
    const char* text;    // "" blanks the line
};

// Every hint of the main window, backgrounds that blank the line included.
std::span<const Hint> hintTable();

// Watches the pointer over the main window. The control an event belongs to
// is the innermost control under the pointer; a control without an entry
// for the event leaves the line as it is (events do not pass on to the
// control's container).
class Hints : public QObject {
    Q_OBJECT
public:
    explicit Hints(Form1& form);
    ~Hints() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Form1& form_;
};

} // namespace gb
