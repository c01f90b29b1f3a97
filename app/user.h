#pragma once

#include "form.h"
#include "users.h"

#include <QObject>
#include <QStringList>

#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;
class RecordGrid;
class RecordTable;

/// The user maintenance screen: the people who may log in, with their type, status and
/// password. It never shows or copies a stored password.
class userClass : public QObject {
  Q_OBJECT
public:
  explicit userClass(QWidget *window);

public slots:
  /// Every user in uid order, without the password.
  void show();
  /// "Save": a new user with the typed ID; the password is stored as its hash.
  void add();
  /// "Update": the user whose ID is in the field; an empty Password keeps the credential.
  void update();
  /// "Delete", after a confirmation.
  void delete_();
  /// "Clear": empties the form, lists every user, back to adding.
  void clear();
  /// "Search": the users whose chosen column contains the text.
  void search();
  /// A chosen grid row into the form, without any password.
  void get_data(int row, const QStringList &texts);

private:
  using Mode = form::EditButtons::Mode;

  QWidget *buildForm();
  QWidget *buildGrid();
  void setTabOrder();

  /// Lists every user in the grid; false after the failure has been reported.
  bool loadAll();
  users::Fields fields() const;

  QWidget *window_;
  /// The user the last row click loaded into the form.
  std::optional<users::Loaded> loaded_;
  form::SearchBar searchBar;
  QLineEdit *var_user_id = nullptr;
  QLineEdit *var_name = nullptr;
  QLineEdit *var_pass = nullptr;
  QComboBox *var_utype = nullptr;
  QComboBox *var_status = nullptr;
  QLineEdit *var_email = nullptr;
  QLineEdit *var_contact = nullptr;
  form::EditButtons buttons;
  RecordGrid *UserTable = nullptr;
};
