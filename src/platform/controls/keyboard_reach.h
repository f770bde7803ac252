// Keeps the keyboard away from controls the user cannot see: a control that
// is parked below a container or lies beyond the window's edge (the logo
// panel, the low-resolution view before it is shown, the high-resolution view
// before the window widens), or that lies wholly under a panel shown over it
// (the page beneath the low-resolution view or the logo panel), takes no
// focus and no access key, and gets both back as soon as any part of it is
// in view again. When the focused control leaves the user's sight the focus
// goes to a control the user sees.
#pragma once

#include <QObject>
#include <QPointer>
#include <vector>

class QWidget;

namespace gb {

// True when no pixel of `w` lies inside its window: its rectangle, clipped
// by every container up to the window, is empty.
bool outOfSight(const QWidget* w);

// The control shown over all of `w` that the user sees: a sibling of `w` or
// of one of its containers, stacked above it, whose rectangle holds every
// pixel of `w` in sight. Null when no such control lies over it.
const QWidget* coveredBy(const QWidget* w);

// Out of sight or covered: the user can neither see nor click `w`.
bool outOfReach(const QWidget* w);

// Watches one window and every control it holds, now and later, and keeps
// each control's keyboard reach in step with its position and with the
// controls shown over it.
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
    void remember(QWidget* w);
    void moveFocusFrom(QWidget* lost);
    QWidget* lastFocusedIn(const QWidget* container, const QWidget* except) const;
    QWidget* firstReachableIn(const QWidget* container) const;

    QWidget* window_;
    // Controls that had the focus, the latest last, for giving it back.
    std::vector<QPointer<QWidget>> history_;
    // Something moved while the window was hidden; look again on showing it.
    bool stale_ = true;
};

} // namespace gb
