// Keeps the keyboard away from controls the user cannot see: a control that
// is parked below a container or lies beyond the window's edge (the logo
// panel, the low-resolution view before it is shown, the high-resolution view
// before the window widens) takes no focus and no access key, and gets both
// back as soon as any part of it is moved into view.
#pragma once

#include <QObject>

class QWidget;

namespace gb {

// True when no pixel of `w` lies inside its window: its rectangle, clipped
// by every container up to the window, is empty.
bool outOfSight(const QWidget* w);

// Watches one window and every control it holds, now and later, and keeps
// each control's keyboard reach in step with its position.
class KeyboardReach : public QObject {
    Q_OBJECT
public:
    explicit KeyboardReach(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QObject* object);
    void update(QWidget* subtree);
    void updateOne(QWidget* w);
    QWidget* window_;
};

} // namespace gb
