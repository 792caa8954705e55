#include "ui/list_box.h"

ListBox::ListBox(QWidget* parent) : QListWidget(parent) {}

QItemSelectionModel::SelectionFlags ListBox::selectionCommand(const QModelIndex& index,
                                                              const QEvent*) const {
    if (!index.isValid()) {
        return QItemSelectionModel::NoUpdate; // a click below the items
    }
    return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
}
