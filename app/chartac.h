#pragma once

#include <QObject>
#include <QStringList>

#include <optional>
#include <string>

class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;
class RecordGrid;
class RecordTable;

/// An account row as the grid showed it (nullopt for NULL): what an Update of that account
/// requires to be still stored.
struct LoadedAccount {
  std::optional<std::string> id, code, name, type, statementType;
};

/// The chart of accounts: lists, adds, changes, deletes and searches the rows of chartac. An
/// account code is stored exactly as typed and compared as exact, case-sensitive text.
class chartacClass : public QObject {
  Q_OBJECT
public:
  explicit chartacClass(QWidget *window);

  enum class Mode {
    Adding, ///< Save enabled; Update and Delete disabled
    Editing ///< after a row click: Update and Delete enabled, Save disabled
  };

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
  void set_mode(Mode mode);
  /// Loads every account into `rows`; false after reporting a failure.
  bool loadAll(RecordTable &rows);
  /// A code is given and both drop-downs are past "Select".
  bool formComplete() const;

  void buildSearchBar();
  void buildForm();
  void buildButtons();
  void buildGrid();
  void chainTabOrder();

  QWidget *window_;
  /// The row the last row click loaded into the form, as the grid showed it.
  std::optional<LoadedAccount> loaded_;
  QComboBox *var_searchby_ = nullptr;
  QLineEdit *var_searchtxt_ = nullptr;
  QPushButton *btn_search_ = nullptr;
  QLineEdit *var_code_ = nullptr;
  QLineEdit *var_acname_ = nullptr;
  QComboBox *var_actype_ = nullptr;
  QComboBox *var_stmttype_ = nullptr;
  QPushButton *btn_add_ = nullptr;
  QPushButton *btn_update_ = nullptr;
  QPushButton *btn_delete_ = nullptr;
  QPushButton *btn_clear_ = nullptr;
  RecordGrid *ChartacTable_ = nullptr;
};
