// Simple controls: label, text box, check box, option button, push button
// and timer, with the classic properties and events.
#pragma once

#include "platform/controls/control.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace gb {

class Label : public QLabel, public Control {
    Q_OBJECT
public:
    explicit Label(QWidget* parent = nullptr);
    QString Caption() const { return text(); }
    void setCaption(const QString& caption);
    // 0 none, 1 a single black line.
    void setBorderStyle(int style);
    void setBackColor(const QColor& color);
    void setForeColor(const QColor& color);

signals:
    void MouseMove();
    void Click();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class TextBox : public QLineEdit, public Control {
    Q_OBJECT
public:
    explicit TextBox(QWidget* parent = nullptr);
    QString Text() const { return text(); }
    void setText(const QString& text) { QLineEdit::setText(text); }
};

// A check box whose Value is 0 or 1. Click is raised whenever the value
// changes, by the user or by the program, as the classic check box does.
class CheckBox : public QCheckBox, public Control {
    Q_OBJECT
public:
    explicit CheckBox(QWidget* parent = nullptr);
    int Value() const { return isChecked() ? 1 : 0; }
    void setValue(int value) { setChecked(value != 0); }
    void setCaption(const QString& caption) { setText(caption); }

signals:
    void Click();
    void MouseMove();
    void MouseDown();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

// An option button; the buttons of one container form one exclusive group.
// Click is raised when the button becomes selected, by the user or by the
// program.
class OptionButton : public QRadioButton, public Control {
    Q_OBJECT
public:
    explicit OptionButton(QWidget* parent = nullptr);
    bool Value() const { return isChecked(); }
    void setValue(bool value);
    void setCaption(const QString& caption) { setText(caption); }

signals:
    void Click();
    void MouseMove();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
};

// A push button with a caption (an ampersand marks the access key) or a
// picture.
class CommandButton : public QPushButton, public Control {
    Q_OBJECT
public:
    explicit CommandButton(QWidget* parent = nullptr);
    QString Caption() const { return text(); }
    void setCaption(const QString& caption) { setText(caption); }
    // A picture from the resources; `accessibleName` names a picture-only
    // button for screen readers.
    void setPicture(const QString& resource, const QString& accessibleName);

signals:
    void Click();
    void MouseMove();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void applyGeometry() override;
};

// A timer with Interval (milliseconds) and Enabled. A held timer stays
// Enabled but does not tick: for ticks that could change nothing at the
// moment, so that an idle program does not wake up for them.
class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(QObject* parent = nullptr);
    int Interval() const { return timer_.interval(); }
    void setInterval(int ms) { timer_.setInterval(ms); }
    bool Enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isHeld() const { return held_; }
    void setHeld(bool held);
    // Whether it ticks now: enabled and not held.
    bool isTicking() const { return timer_.isActive(); }

signals:
    void Timer_();

private:
    void apply();

    QTimer timer_;
    bool enabled_ = false;
    bool held_ = false;
};

} // namespace gb
