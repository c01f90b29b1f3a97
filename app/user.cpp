#include "user.h"

#include "db.h"
#include "dialogs.h"
#include "form.h"
#include "frame.h"
#include "grid.h"
#include "op.h"
#include "password.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace sql {
// The password column is never read back by this screen.
constexpr const char *show = "SELECT uid, name, utype, status, email, contact FROM user"
                             " ORDER BY uid";
constexpr const char *userExists = "SELECT 1 FROM user WHERE uid = ?";
constexpr const char *add = "INSERT INTO user (uid, name, pass, utype, status, email, contact)"
                            " VALUES (?, ?, ?, ?, ?, ?, ?)";
constexpr const char *update = "UPDATE user SET name = ?, utype = ?, status = ?, email = ?,"
                               " contact = ? WHERE uid = ?";
constexpr const char *updateWithPassword = "UPDATE user SET name = ?, utype = ?, status = ?,"
                                           " email = ?, contact = ?, pass = ? WHERE uid = ?";
// Appended to either update for the user that the form loaded: only while the row still holds
// what the grid showed (IS matches NULL with NULL and texts byte for byte). The password is
// never shown, so it is not compared.
constexpr const char *asLoaded = " AND name IS ? AND utype IS ? AND status IS ? AND email IS ?"
                                 " AND contact IS ?";
constexpr const char *delete_ = "DELETE FROM user WHERE uid = ?";
constexpr const char *deleteLoaded = "DELETE FROM user WHERE uid = ? AND name IS ? AND utype IS ?"
                                     " AND status IS ? AND email IS ? AND contact IS ?";
// search = searchHead + a column of kSearchBy + searchTail
constexpr const char *searchHead = "SELECT uid, name, utype, status, email, contact FROM user"
                                   " WHERE ";
constexpr const char *searchTail = " LIKE ? ORDER BY uid";
} // namespace sql

/// The form's values as bound to the database.
struct UserFields {
  std::string uid; // as typed: the key's integer affinity makes "0100" the user 100
  std::string name, utype, status, email, contact;
};

namespace {

using form::SearchBy;
/// The search-by list; the only place where a column name meets the search statement.
constexpr std::array<SearchBy, 3> kSearchBy{{
    {"Email", "email"},
    {"Name", "name"},
    {"Contact", "contact"},
}};

const QStringList kUserTypes{QStringLiteral("Employee"), QStringLiteral("Admin")};
const QStringList kStatuses{QStringLiteral("Active"), QStringLiteral("Inactive")};

// The data functions: no widgets, one connection each, bound values only.

void allUsers(RowSink &sink) {
  SQLite::Database conn = db::open();
  SQLite::Statement q(conn, sql::show);
  db::copyRows(q, sink);
}

bool exists(SQLite::Database &conn, const std::string &uid) {
  SQLite::Statement q(conn, sql::userExists);
  q.bind(1, uid);
  return q.executeStep();
}

bool userExists(const std::string &uid) {
  SQLite::Database conn = db::open();
  return exists(conn, uid);
}

/// False when the ID is taken. A text that is not a whole number makes the insert throw.
bool addUser(const UserFields &u, const std::string &storedPassword) {
  SQLite::Database conn = db::open();
  SQLite::Transaction tx(conn, SQLite::TransactionBehavior::IMMEDIATE);
  if (exists(conn, u.uid))
    return false;
  SQLite::Statement q(conn, sql::add);
  q.bind(1, u.uid);
  q.bind(2, u.name);
  q.bind(3, storedPassword);
  q.bind(4, u.utype);
  q.bind(5, u.status);
  q.bind(6, u.email);
  q.bind(7, u.contact);
  q.exec();
  tx.commit();
  return true;
}

enum class Outcome { Updated, NoSuchUser, Changed };

/// The shown columns of the user the form loaded, from parameter `first` on.
void bindLoaded(SQLite::Statement &q, int first, const LoadedUser &loaded) {
  int i = first;
  for (const std::optional<std::string> *v :
       {&loaded.name, &loaded.utype, &loaded.status, &loaded.email, &loaded.contact})
    db::bindValue(q, i++, *v);
}

/// Without a stored password the credential stays as it is. When `loaded` is given (the form
/// holds the user it loaded), nothing is written unless the row is still as loaded.
Outcome updateUser(const UserFields &u, const std::optional<std::string> &storedPassword,
                   const std::optional<LoadedUser> &loaded) {
  SQLite::Database conn = db::open();
  SQLite::Transaction tx(conn, SQLite::TransactionBehavior::IMMEDIATE);
  if (!exists(conn, u.uid))
    return Outcome::NoSuchUser;
  std::string statement = storedPassword ? sql::updateWithPassword : sql::update;
  if (loaded)
    statement += sql::asLoaded;
  SQLite::Statement q(conn, statement);
  q.bind(1, u.name);
  q.bind(2, u.utype);
  q.bind(3, u.status);
  q.bind(4, u.email);
  q.bind(5, u.contact);
  int next = 6;
  if (storedPassword)
    q.bind(next++, *storedPassword);
  q.bind(next++, u.uid);
  if (loaded)
    bindLoaded(q, next, *loaded);
  if (q.exec() == 0)
    return Outcome::Changed;
  tx.commit();
  return Outcome::Updated;
}

enum class Removal { Removed, Gone, Changed };

/// When `loaded` is given, only while the row is still as loaded, as for an update.
Removal deleteUser(const std::string &uid, const std::optional<LoadedUser> &loaded) {
  SQLite::Database conn = db::open();
  SQLite::Transaction tx(conn, SQLite::TransactionBehavior::IMMEDIATE);
  SQLite::Statement q(conn, loaded ? sql::deleteLoaded : sql::delete_);
  q.bind(1, uid);
  if (loaded)
    bindLoaded(q, 2, *loaded);
  if (q.exec() > 0) {
    tx.commit();
    return Removal::Removed;
  }
  return exists(conn, uid) ? Removal::Changed : Removal::Gone;
}

void searchUsers(std::string_view column, const QString &text, RowSink &sink) {
  const std::string statement = std::string(sql::searchHead).append(column) + sql::searchTail;
  SQLite::Database conn = db::open();
  SQLite::Statement q(conn, statement);
  q.bind(1, db::containsPattern(text));
  db::copyRows(q, sink);
}

const QString kUserIdRequired = QStringLiteral("User ID must be required");
const QString kInvalidUserId = QStringLiteral("Invalid User ID");

/// Whether the User ID field addresses the user whose ID the grid showed: IDs compare as
/// numbers, so "0101" is user 101.
bool sameUser(const QString &shownId, const QString &typed) {
  bool shownOk = false, typedOk = false;
  const qlonglong a = shownId.toLongLong(&shownOk), b = typed.toLongLong(&typedOk);
  return shownOk && typedOk ? a == b : shownId == typed;
}

} // namespace

userClass::userClass(QWidget *window) : QObject(window), window_(window) {
  frame::applyPopup(window);
  QVBoxLayout *layout = frame::popupColumn(window, 8);
  searchBar = form::SearchBar(QStringLiteral("Search User"), kSearchBy, window);
  layout->addWidget(searchBar.box, 0, Qt::AlignHCenter);
  layout->addWidget(frame::titleBar(QStringLiteral("User Details"), window));
  layout->addWidget(buildForm());
  buttons = form::EditButtons(window, 100);
  layout->addLayout(buttons.popupRow());
  layout->addWidget(buildGrid(), 1);
  setTabOrder();

  searchBar.connectTo(this);
  buttons.connectTo(this);
  connect(UserTable, &RecordGrid::rowChosen, this, &userClass::get_data);

  buttons.setMode(Mode::Adding);
  searchBar.var_searchby->setFocus();
  show();
}

QWidget *userClass::buildForm() {
  auto *panel = new QWidget(window_);
  auto *g = new QGridLayout(panel);
  g->setContentsMargins(0, 0, 0, 0);
  g->setHorizontalSpacing(12);
  g->setVerticalSpacing(8);
  var_user_id = form::entry(QStringLiteral("var_user_id"), panel);
  var_name = form::entry(QStringLiteral("var_name"), panel);
  var_pass = form::passwordEntry(QStringLiteral("var_pass"), panel);
  var_utype = form::dropDown(QStringLiteral("var_utype"), kUserTypes, panel);
  var_status = form::dropDown(QStringLiteral("var_status"), kStatuses, panel);
  var_email = form::entry(QStringLiteral("var_email"), panel);
  var_contact = form::entry(QStringLiteral("var_contact"), panel);

  const auto place = [&](int row, int pair, const QString &text, QWidget *field) {
    g->addWidget(form::caption(text, field, panel), row, pair * 2);
    g->addWidget(field, row, pair * 2 + 1);
  };
  place(0, 0, QStringLiteral("User ID"), var_user_id);
  place(0, 1, QStringLiteral("Name"), var_name);
  place(0, 2, QStringLiteral("Password"), var_pass);
  place(1, 0, QStringLiteral("User Type"), var_utype);
  place(1, 1, QStringLiteral("Status"), var_status);
  place(2, 0, QStringLiteral("Email"), var_email);
  place(2, 1, QStringLiteral("Contact"), var_contact);
  for (int c : {1, 3, 5})
    g->setColumnStretch(c, 1);
  return panel;
}

QWidget *userClass::buildGrid() {
  UserTable = new RecordGrid(QStringLiteral("UserTable"),
                             {{QStringLiteral("uid"), QStringLiteral("User ID"), 90},
                              {QStringLiteral("name"), QStringLiteral("Name"), 220},
                              {QStringLiteral("utype"), QStringLiteral("User Type"), 120},
                              {QStringLiteral("status"), QStringLiteral("Status"), 100},
                              {QStringLiteral("email"), QStringLiteral("Email"), 260},
                              {QStringLiteral("contact"), QStringLiteral("Contact"), 210}},
                             window_);
  return UserTable;
}

void userClass::setTabOrder() {
  form::chainTabs({searchBar.var_searchby, searchBar.var_searchtxt, searchBar.btn_search,
                   var_user_id, var_name, var_pass, var_utype, var_status, var_email, var_contact,
                   buttons.btn_add, buttons.btn_update, buttons.btn_delete, buttons.btn_clear,
                   UserTable});
}

bool userClass::loadAll(RecordTable &rows) {
  return op::run(window_, [&] { allUsers(rows); });
}

void userClass::show() {
  RecordTable rows;
  if (loadAll(rows))
    UserTable->records()->replace(std::move(rows));
}

UserFields userClass::fields() const {
  return {db::utf8(var_user_id->text()),      db::utf8(var_name->text()),
          db::utf8(var_utype->currentText()), db::utf8(var_status->currentText()),
          db::utf8(var_email->text()),        db::utf8(var_contact->text())};
}

void userClass::add() {
  if (var_user_id->text().isEmpty() || var_pass->text().isEmpty() || var_name->text().isEmpty()) {
    dialogs::error(window_, QStringLiteral("User ID, Password and Name must be required"));
    return;
  }
  const UserFields u = fields();
  const std::string typed = db::utf8(var_pass->text());
  bool added = false;
  // Hashing takes a noticeable moment, so it runs under the busy cursor too.
  if (!op::run(window_, [&] { added = addUser(u, password::hash(typed)); }))
    return;
  if (!added) {
    dialogs::error(window_, QStringLiteral("This user ID already assigned, try different ID"));
    return;
  }
  dialogs::success(window_, QStringLiteral("User Added Successfully"));
  show();
}

void userClass::update() {
  if (var_user_id->text().isEmpty()) {
    dialogs::error(window_, kUserIdRequired);
    return;
  }
  const UserFields u = fields();
  // The user the form loaded is written only if nobody changed it meanwhile; an ID typed over
  // the loaded one addresses a user the form never showed, and is written as it is.
  std::optional<LoadedUser> loaded;
  if (loaded_ && sameUser(loaded_->uid, var_user_id->text()))
    loaded = loaded_;
  const std::string typed = db::utf8(var_pass->text());
  Outcome outcome = Outcome::Updated;
  if (!op::run(window_, [&] {
        std::optional<std::string> stored;
        if (!typed.empty())
          stored = password::hash(typed);
        outcome = updateUser(u, stored, loaded);
      }))
    return;
  if (outcome == Outcome::NoSuchUser) {
    dialogs::error(window_, QStringLiteral("Invalid Employee ID"));
    return;
  }
  if (outcome == Outcome::Changed) { // the form keeps what was typed, the password too
    dialogs::error(
        window_, dialogs::changedElsewhere(dialogs::Refused::Update, dialogs::PickAgain::BySearch));
    return;
  }
  // The form stays on this user, which now holds what it shows.
  if (loaded)
    loaded_ = LoadedUser{loaded->uid, u.name, u.utype, u.status, u.email, u.contact};
  dialogs::success(window_, QStringLiteral("User Updated Successfully"));
  show();
}

void userClass::delete_() {
  const std::string uid = db::utf8(var_user_id->text());
  if (uid.empty()) {
    dialogs::error(window_, kUserIdRequired);
    return;
  }
  bool exists = false;
  if (!op::run(window_, [&] { exists = userExists(uid); }))
    return;
  if (!exists) {
    dialogs::error(window_, kInvalidUserId);
    return;
  }
  if (!dialogs::confirm(window_, dialogs::kReallyDelete))
    return;
  // As Update: the user the form loaded goes only if nobody changed it meanwhile.
  std::optional<LoadedUser> loaded;
  if (loaded_ && sameUser(loaded_->uid, var_user_id->text()))
    loaded = loaded_;
  Removal result = Removal::Gone;
  if (!op::run(window_, [&] { result = deleteUser(uid, loaded); }))
    return;
  if (result == Removal::Gone) { // deleted from another window while the question was open
    dialogs::error(window_, kInvalidUserId);
    return;
  }
  if (result == Removal::Changed) {
    dialogs::error(
        window_, dialogs::changedElsewhere(dialogs::Refused::Delete, dialogs::PickAgain::BySearch));
    return;
  }
  dialogs::info(window_, dialogs::kDeleteTitle, QStringLiteral("User Deleted Successfully"));
  clear();
}

void userClass::clear() {
  // The list is read first, so that a failure leaves the form and the buttons as they were.
  RecordTable rows;
  if (!loadAll(rows))
    return;
  for (QLineEdit *e : {var_user_id, var_name, var_pass, var_email, var_contact})
    e->clear();
  var_utype->setCurrentText(QStringLiteral("Admin"));
  var_status->setCurrentText(QStringLiteral("Active"));
  searchBar.reset();
  loaded_.reset();
  UserTable->records()->replace(std::move(rows));
  buttons.setMode(Mode::Adding);
}

void userClass::search() {
  const SearchBy *by = searchBar.validated(window_);
  if (!by)
    return;
  const QString text = searchBar.var_searchtxt->text();
  op::fillOrNone(window_, UserTable, [&](RowSink &rows) { searchUsers(by->column, text, rows); });
}

void userClass::get_data(int row, const QStringList &texts) {
  const RecordTable &table = UserTable->records()->table();
  const auto stored = [&](std::size_t col) {
    return table.value(static_cast<std::size_t>(row), col);
  };
  loaded_ = LoadedUser{texts.value(0), stored(1), stored(2), stored(3), stored(4), stored(5)};
  var_user_id->setText(texts.value(0));
  var_name->setText(texts.value(1));
  form::choose(var_utype, texts.value(2));
  form::choose(var_status, texts.value(3));
  var_email->setText(texts.value(4));
  var_contact->setText(texts.value(5));
  var_pass->clear();
  buttons.setMode(Mode::Editing);
}
