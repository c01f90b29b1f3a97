#pragma once

#include "accounts.h"
#include "form.h"

#include <QObject>
#include <QStringList>

#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;
class RecordGrid;
class RecordTable;

/// The chart of accounts: lists, adds, changes, deletes and searches the rows of chartac. An
/// account code is stored exactly as typed and compared as exact, case-sensitive text.
class chartacClass : public QObject {
  Q_OBJECT
public:
  explicit chartacClass(QWidget *window);

public slots:
  void show();
  void add();
  void update();
  void delete_();
  void clear();
  void search();
  /// Copies a grid row (id, code, name, type, statement type) into the form.
  void get_data(int row, const QStringList &texts);

private:
  using Mode = form::EditButtons::Mode;
  /// Lists every account in the grid; false after reporting a failure.
  bool loadAll();
  /// A code is given and both drop-downs are past "Select".
  bool formComplete() const;

  QWidget *buildForm();
  QWidget *buildGrid();
  void setTabOrder();

  QWidget *window_;
  /// The row the last row click loaded into the form, as the grid showed it.
  std::optional<accounts::Loaded> loaded_;
  form::SearchBar searchBar;
  QLineEdit *var_code = nullptr;
  QLineEdit *var_acname = nullptr;
  QComboBox *var_actype = nullptr;
  QComboBox *var_stmttype = nullptr;
  form::EditButtons buttons;
  RecordGrid *ChartacTable = nullptr;
};
