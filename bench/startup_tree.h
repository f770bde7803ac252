// The widget tree of a window, written down in terms of stock Qt classes so
// that a bare Qt program can build the same tree (bench_startup).
#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace gbbench {

// The stock class a widget is built on, as the bare program recreates it.
inline QString stockClass(const QWidget* w) {
    static const QStringList stock = {"QLabel",      "QLineEdit",    "QCheckBox", "QRadioButton",
                                      "QPushButton", "QComboBox",    "QScrollBar", "QProgressBar",
                                      "QGroupBox",   "QFrame",       "QMenuBar",   "QWidget"};
    for (const QMetaObject* m = w->metaObject(); m; m = m->superClass()) {
        const QString name = QString::fromLatin1(m->className());
        if (name == QLatin1String("QAbstractItemView"))
            return QStringLiteral("QListWidget");
        if (stock.contains(name))
            return name;
    }
    return QStringLiteral("QWidget");
}

inline QString textOf(const QWidget* w) {
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    return QString();
}

// Rows of an item view or entries of a combo box, as the bare program fills them.
inline QJsonArray rowsOf(const QWidget* w) {
    QJsonArray rows;
    if (auto* v = qobject_cast<const QAbstractItemView*>(w); v && v->model())
        for (int r = 0; r < v->model()->rowCount(); ++r)
            rows << v->model()->index(r, 0).data().toString();
    if (auto* c = qobject_cast<const QComboBox*>(w))
        for (int r = 0; r < c->count(); ++r)
            rows << c->itemText(r);
    // A menu bar: its menus, each a title followed by its entries.
    if (auto* bar = qobject_cast<const QMenuBar*>(w))
        for (QAction* a : bar->actions()) {
            QJsonArray menu{a->text()};
            if (a->menu())
                for (QAction* e : a->menu()->actions())
                    menu << e->text();
            rows << menu;
        }
    return rows;
}

// Appends `w`'s children to `out`; only plain containers are entered, the
// inside of a stock control being the control's own business.
inline void describeChildren(const QWidget* w, int parent, QJsonArray& out) {
    for (QObject* o : w->children()) {
        auto* c = qobject_cast<QWidget*>(o);
        if (!c || c->isWindow())
            continue;
        const QString cls = stockClass(c);
        const int index = int(out.size());
        const QRect g = c->geometry();
        out << QJsonObject{{"parent", parent}, {"class", cls},      {"x", g.x()},
                           {"y", g.y()},       {"w", g.width()},     {"h", g.height()},
                           {"shown", !c->isHidden()}, {"text", textOf(c)}, {"rows", rowsOf(c)}};
        if (cls == QLatin1String("QWidget") || cls == QLatin1String("QFrame") ||
            cls == QLatin1String("QGroupBox"))
            describeChildren(c, index, out);
    }
}

// The whole window: size, title and the tree under it.
inline QJsonObject describeWindow(QWidget* window) {
    QJsonArray widgets;
    describeChildren(window, -1, widgets);
    return QJsonObject{{"title", window->windowTitle()}, {"w", window->width()},
                       {"h", window->height()},         {"widgets", widgets}};
}

} // namespace gbbench
