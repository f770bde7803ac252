// Names shown on demand: the text of a row is made when the view asks for it
// (a few dozen rows on screen), never for the whole folder.
#include "platform/controls/name_list_model.h"

#include "platform/host_names.h"

#include <algorithm>

namespace gb {

void NameListModel::setNames(QStringList names, int openRows) {
    beginResetModel();
    names_ = std::move(names);
    openRows_ = std::clamp(openRows, 0, int(names_.size()));
    endResetModel();
}

void NameListModel::setIcons(const QIcon& open, const QIcon& closed) {
    open_ = open;
    closed_ = closed;
    if (!names_.isEmpty())
        emit dataChanged(index(0), index(int(names_.size()) - 1), {Qt::DecorationRole});
}

QString NameListModel::nameAt(int row) const {
    return row >= 0 && row < names_.size() ? names_.at(row) : QString();
}

QString NameListModel::textAt(int row) const {
    if (row < 0 || row >= names_.size())
        return QString();
    const QString shown = readableName(names_.at(row));
    const int depth = std::min(row, openRows_);
    return depth == 0 ? shown : QString(depth * 2, QLatin1Char(' ')) + shown;
}

int NameListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(names_.size());
}

QVariant NameListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= names_.size())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return textAt(index.row());
    case Qt::DecorationRole: {
        const QIcon& icon = index.row() < openRows_ ? open_ : closed_;
        return icon.isNull() ? QVariant() : QVariant(icon);
    }
    default:
        return QVariant();
    }
}

} // namespace gb
