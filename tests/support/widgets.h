// Driving real widgets the way a user does.
#pragma once

#include <QAbstractItemView>
#include <QTest>

namespace gbtest {

// The text a list shows in a row.
inline QString rowText(QAbstractItemView* list, int row) {
    return list->model()->index(row, 0).data(Qt::DisplayRole).toString();
}

// The row of a list whose text is `text`, or -1.
inline int rowOf(QAbstractItemView* list, const QString& text) {
    for (int i = 0; i < list->model()->rowCount(); ++i)
        if (rowText(list, i).trimmed() == text)
            return i;
    return -1;
}

// The rows whose text is `text`, letters without regard to case unless the
// flags say otherwise, as a user would pick them out.
inline QModelIndexList rowsShowing(QAbstractItemView* list, const QString& text,
                                   Qt::MatchFlags flags = Qt::MatchFixedString) {
    QAbstractItemModel* model = list->model();
    if (model->rowCount() == 0)
        return {};
    return model->match(model->index(0, 0), Qt::DisplayRole, text, -1, flags);
}

inline QPoint rowCenter(QAbstractItemView* list, int row) {
    const QModelIndex index = list->model()->index(row, 0);
    list->scrollTo(index);
    return list->visualRect(index).center();
}

inline void clickRow(QAbstractItemView* list, int row) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCenter(list, row));
}

// A double-click as the window system delivers it: press, release,
// double-click, release.
inline void doubleClickRow(QAbstractItemView* list, int row) {
    const QPoint at = rowCenter(list, row);
    QWidget* vp = list->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, at);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, at);
    QTest::mouseDClick(vp, Qt::LeftButton, {}, at);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, at);
}

inline QStringList texts(QAbstractItemView* list) {
    QStringList out;
    for (int i = 0; i < list->model()->rowCount(); ++i)
        out << rowText(list, i).trimmed();
    return out;
}

} // namespace gbtest
