// A single-selection list that, once an item is selected, always keeps
// exactly one selected.
//
// QListWidget's SingleSelection lets Ctrl+click or Ctrl+Space deselect the
// selected item, which leaves the list showing no choice while the old one
// stays in use. Here every click or key that reaches an item selects it
// alone, whatever the modifiers, so the selection always follows the current
// item, whose change raises the list's Click.
#pragma once

#include <QListWidget>

class ListBox : public QListWidget {
    Q_OBJECT

  public:
    explicit ListBox(QWidget* parent);

  protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
};
