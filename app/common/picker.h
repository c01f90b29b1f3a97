#pragma once

#include <QObject>

class QLabel;
class QLineEdit;
class QPushButton;
class QString;
class QWidget;
class RecordGrid;

/// The account picker of the journal and the ledger screens: the title "All Accounts", a search
/// by name and the list of the accounts (id, code, name in id order). Each screen arranges the
/// widgets in its own way and forwards its show and search slots here.
class AccountPicker : public QObject {
  Q_OBJECT
public:
  /// The widgets on `parent`, the list named `gridName`; its boxes are owned by `window`.
  AccountPicker(const QString &gridName, QWidget *window, QWidget *parent);

  QLabel *title;
  QLabel *heading; ///< "Search Account | By Name"
  QLineEdit *var_search;
  QLabel *caption; ///< of var_search
  QPushButton *btn_search;
  QPushButton *btn_show;
  RecordGrid *grid;

public slots:
  /// Lists every account; a failure leaves the list as it was.
  void show();
  /// Lists the accounts whose name contains the search text.
  void search();

private:
  QWidget *window_;
};
