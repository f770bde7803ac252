// The rows of the file and folder lists: one list of names, shown on demand,
// so a folder of 100,000 files costs one string per name and nothing more.
#pragma once

#include <QAbstractListModel>
#include <QIcon>
#include <QStringList>

namespace gb {

class NameListModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // Shows these names, each as decoded from the host (escaped bytes kept,
    // so each one opens again). With icons, the first `openRows` rows are a
    // path from the drive down, each one step deeper than the one before
    // and shown with the open folder icon; the rest sit one step below the
    // last of them with the closed icon.
    void setNames(QStringList names, int openRows = 0);
    void setIcons(const QIcon& open, const QIcon& closed);

    int openRows() const { return openRows_; }
    // The name in a row, as decoded; "" outside the list.
    QString nameAt(int row) const;
    // The text a row shows: indented, each escaped byte as '?'.
    QString textAt(int row) const;
    const QStringList& names() const { return names_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QStringList names_;
    int openRows_ = 0;
    QIcon open_, closed_;
};

} // namespace gb
