// Keyboard reach of controls: focus and access keys only for controls in
// sight and not covered by a panel shown over them.
#include "platform/controls/keyboard_reach.h"

#include <QAbstractButton>
#include <QChildEvent>
#include <QEvent>
#include <QWidget>

namespace gb {

namespace {

// The focus policy a control had before it went out of reach.
constexpr char kPolicyInSight[] = "gbFocusPolicyInSight";
// How many controls that had the focus are remembered.
constexpr std::size_t kHistory = 16;

// The part of `w` inside its window, in the window's coordinates; empty
// when it is out of sight.
QRect sightRect(const QWidget* w) {
    QRect r = w->rect();
    for (const QWidget* c = w; !c->isWindow(); c = c->parentWidget()) {
        const QWidget* p = c->parentWidget();
        if (!p)
            break;
        r.translate(c->pos());
        r &= p->rect();
        if (r.isEmpty())
            return {};
    }
    return r;
}

// A shown child of `parent`, stacked above `child`, whose rectangle holds
// `seen` (in `parent`'s coordinates).
const QWidget* siblingAbove(const QWidget* child, const QWidget* parent, const QRect& seen) {
    const QObjectList& kids = parent->children();
    for (qsizetype i = kids.indexOf(const_cast<QWidget*>(child)) + 1; i < kids.size(); ++i) {
        if (!kids[i]->isWidgetType())
            continue;
        const auto* s = static_cast<const QWidget*>(kids[i]);
        // A control that lets clicks through hides nothing from the user.
        if (s->isWindow() || s->isHidden() || s->testAttribute(Qt::WA_TransparentForMouseEvents))
            continue;
        if (s->geometry().contains(seen))
            return s;
    }
    return nullptr;
}

// One choice of an exclusive group that is not the chosen one; the keyboard
// enters a group at its chosen option.
bool unchosenOption(const QWidget* w) {
    const auto* b = qobject_cast<const QAbstractButton*>(w);
    if (!b || !b->autoExclusive() || !b->isCheckable() || b->isChecked() || !b->parentWidget())
        return false;
    for (const QAbstractButton* other : b->parentWidget()->findChildren<QAbstractButton*>(
             QString(), Qt::FindDirectChildrenOnly))
        if (other != b && other->autoExclusive() && other->isChecked() && !other->isHidden())
            return true;
    return false;
}

} // namespace

bool outOfSight(const QWidget* w) { return !w->isWindow() && sightRect(w).isEmpty(); }

const QWidget* coveredBy(const QWidget* w) {
    if (w->isWindow())
        return nullptr;
    const QRect seen = sightRect(w);
    if (seen.isEmpty())
        return nullptr;
    const QWidget* window = w->window();
    for (const QWidget* c = w; !c->isWindow(); c = c->parentWidget()) {
        const QWidget* p = c->parentWidget();
        if (!p)
            break;
        const QPoint origin = p == window ? QPoint() : p->mapTo(window, QPoint());
        if (const QWidget* cover = siblingAbove(c, p, seen.translated(-origin)))
            return cover;
    }
    return nullptr;
}

bool outOfReach(const QWidget* w) {
    return !w->isWindow() && (sightRect(w).isEmpty() || coveredBy(w));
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
    auto* w = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::ChildAdded:
        // A control under construction has no position yet; its first move
        // or show decides its reach.
        watch(static_cast<QChildEvent*>(event)->child());
        break;
    case QEvent::Show:
        // Moves while the window was hidden were only noted.
        if (w == window_ && stale_)
            update(window_);
        break;
    case QEvent::Hide:
        // A control hidden with the focus inside it: the focus goes where
        // the user can see it, before the toolkit passes it along the chain
        // to whatever comes next there.
        if (!w->isWindow() && w->isHidden() && window_->isVisible()) {
            QWidget* focus = window_->focusWidget();
            if (focus && (focus == w || w->isAncestorOf(focus))) {
                update(w->parentWidget());
                moveFocusFrom(focus);
            }
        }
        break;
    case QEvent::Move:
        if (w == window_)
            break; // the window moving on the screen changes nothing inside
        [[fallthrough]];
    case QEvent::Resize:
    case QEvent::ParentChange:
    case QEvent::ZOrderChange:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        // A control that moves, changes size, rises, sinks, appears or goes
        // changes what is in sight for itself and everything inside it, and
        // what it covers of the controls beside it and inside them.
        update(w->isWindow() || !w->parentWidget() ? w : w->parentWidget());
        break;
    case QEvent::FocusIn:
        remember(w);
        break;
    case QEvent::Shortcut:
        // An access key of a control out of reach does nothing.
        return outOfReach(w);
    default:
        break;
    }
    return false;
}

void KeyboardReach::update(QWidget* subtree) {
    if (subtree->window() != window_)
        return; // moved into another window, which has its own watcher
    if (!window_->isVisible()) {
        stale_ = true;
        return;
    }
    if (subtree == window_)
        stale_ = false;
    QWidget* focus = window_->focusWidget();
    const bool focusWasInReach = focus && !focus->property(kPolicyInSight).isValid();
    updateOne(subtree);
    for (QWidget* w : subtree->findChildren<QWidget*>())
        updateOne(w);
    // Only after every control has its new reach: where the focus goes may
    // have come into view by the same move.
    if (focusWasInReach && focus->property(kPolicyInSight).isValid())
        moveFocusFrom(focus);
}

void KeyboardReach::updateOne(QWidget* w) {
    if (w->isWindow())
        return;
    const QVariant saved = w->property(kPolicyInSight);
    if (!saved.isValid() && w->focusPolicy() == Qt::NoFocus)
        return; // never takes the focus: nothing to keep from it
    if (outOfReach(w)) {
        if (saved.isValid())
            return;
        w->setProperty(kPolicyInSight, int(w->focusPolicy()));
        w->setFocusPolicy(Qt::NoFocus);
    } else if (saved.isValid()) {
        w->setFocusPolicy(Qt::FocusPolicy(saved.toInt()));
        w->setProperty(kPolicyInSight, QVariant());
    }
}

void KeyboardReach::remember(QWidget* w) {
    if (w->isWindow() || w->window() != window_)
        return;
    std::erase_if(history_, [w](const QPointer<QWidget>& p) { return p.isNull() || p == w; });
    if (history_.size() >= kHistory)
        history_.erase(history_.begin());
    history_.emplace_back(w);
}

namespace {

bool takesFocus(const QWidget* w, const QWidget* window) {
    return !w->isWindow() && w->window() == window && (w->focusPolicy() & Qt::TabFocus) &&
           !w->focusProxy() && w->isEnabled() && w->isVisibleTo(window) && !outOfReach(w);
}

} // namespace

// The focus goes where the user can see it: a focused control now covered
// by a panel hands it to that panel (to the control last used there, else
// its first); otherwise it goes back to the control used last that is in
// reach, else to the first control in reach of the nearest container in
// sight.
void KeyboardReach::moveFocusFrom(QWidget* lost) {
    QWidget* target = nullptr;
    if (const QWidget* cover = coveredBy(lost)) {
        target = lastFocusedIn(cover, lost);
        if (!target)
            target = firstReachableIn(cover);
    }
    if (!target)
        target = lastFocusedIn(window_, lost);
    for (QWidget* a = lost->parentWidget(); !target && a;
         a = a->isWindow() ? nullptr : a->parentWidget())
        if (!outOfReach(a))
            target = firstReachableIn(a);
    if (target)
        target->setFocus(Qt::OtherFocusReason);
    else
        lost->clearFocus();
}

QWidget* KeyboardReach::lastFocusedIn(const QWidget* container, const QWidget* except) const {
    for (auto it = history_.rbegin(); it != history_.rend(); ++it) {
        QWidget* w = *it;
        if (w && w != except && container->isAncestorOf(w) && takesFocus(w, window_))
            return w;
    }
    return nullptr;
}

QWidget* KeyboardReach::firstReachableIn(const QWidget* container) const {
    QWidget* w = window_;
    // The chain is a ring through every control of the window.
    for (int guard = 0; guard < 100000; ++guard) {
        w = w->nextInFocusChain();
        if (!w || w == window_)
            break;
        if ((w == container || container->isAncestorOf(w)) && takesFocus(w, window_) &&
            !unchosenOption(w))
            return w;
    }
    return nullptr;
}

} // namespace gb
