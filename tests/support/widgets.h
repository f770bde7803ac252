// Driving real widgets the way a user does.
#pragma once

#include <QListWidget>
#include <QTest>

namespace gbtest {

// The row of a list whose text is `text`, or -1.
inline int rowOf(QListWidget* list, const QString& text) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().trimmed() == text)
            return i;
    return -1;
}

inline QPoint rowCenter(QListWidget* list, int row) {
    list->scrollToItem(list->item(row));
    return list->visualItemRect(list->item(row)).center();
}

inline void clickRow(QListWidget* list, int row) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCenter(list, row));
}

// A double-click as the window system delivers it: press, release,
// double-click, release.
inline void doubleClickRow(QListWidget* list, int row) {
    const QPoint at = rowCenter(list, row);
    QWidget* vp = list->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, at);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, at);
    QTest::mouseDClick(vp, Qt::LeftButton, {}, at);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, at);
}

inline QStringList texts(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text().trimmed();
    return out;
}

} // namespace gbtest
