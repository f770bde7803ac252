// Keyboard reach of controls: focus and access keys only for controls in
// sight.
#include "platform/controls/keyboard_reach.h"

#include <QChildEvent>
#include <QEvent>
#include <QWidget>

namespace gb {

namespace {
// The focus policy a control had before it went out of sight.
constexpr char kPolicyInSight[] = "gbFocusPolicyInSight";
} // namespace

bool outOfSight(const QWidget* w) {
    QRect r = w->rect();
    for (const QWidget* c = w; !c->isWindow(); c = c->parentWidget()) {
        const QWidget* p = c->parentWidget();
        if (!p)
            break;
        r.translate(c->pos());
        r &= p->rect();
        if (r.isEmpty())
            return true;
    }
    return r.isEmpty();
}

KeyboardReach::KeyboardReach(QWidget* window) : QObject(window), window_(window) {
    watch(window);
}

void KeyboardReach::watch(QObject* object) {
    if (!object->isWidgetType())
        return;
    object->installEventFilter(this);
    for (QObject* child : object->children())
        watch(child);
}

bool KeyboardReach::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ChildAdded:
        // A control under construction has no position yet; its first move
        // or show decides its reach.
        watch(static_cast<QChildEvent*>(event)->child());
        break;
    // No need to look again on Show: a control's first show delivers its
    // pending move and resize, and a control hidden while a container moved
    // was looked at with that container's subtree.
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ParentChange:
        update(static_cast<QWidget*>(watched));
        break;
    case QEvent::Shortcut:
        // An access key of a control out of sight does nothing.
        return outOfSight(static_cast<QWidget*>(watched));
    default:
        break;
    }
    return false;
}

// A move or resize changes what is in sight for the control and everything
// inside it, and nothing else.
void KeyboardReach::update(QWidget* subtree) {
    if (subtree->window() != window_)
        return; // moved into another window, which has its own watcher
    updateOne(subtree);
    for (QWidget* w : subtree->findChildren<QWidget*>())
        updateOne(w);
}

void KeyboardReach::updateOne(QWidget* w) {
    if (w->isWindow())
        return;
    const QVariant saved = w->property(kPolicyInSight);
    if (outOfSight(w)) {
        if (saved.isValid() || w->focusPolicy() == Qt::NoFocus)
            return;
        w->setProperty(kPolicyInSight, int(w->focusPolicy()));
        w->setFocusPolicy(Qt::NoFocus);
        if (w->hasFocus())
            w->clearFocus();
    } else if (saved.isValid()) {
        w->setFocusPolicy(Qt::FocusPolicy(saved.toInt()));
        w->setProperty(kPolicyInSight, QVariant());
    }
}

} // namespace gb
