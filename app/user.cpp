#include "user.h"

#include "busy.h"
#include "db.h"
#include "dialogs.h"
#include "form.h"
#include "frame.h"
#include "grid.h"
#include "password.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <array>
#include <limits>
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

struct SearchBy {
  std::string_view entry;
  std::string_view column;
};
/// The search-by list; the only place where a column name meets the search statement.
constexpr std::array<SearchBy, 3> kSearchBy{{
    {"Email", "email"},
    {"Name", "name"},
    {"Contact", "contact"},
}};

const QStringList kUserTypes{QStringLiteral("Employee"), QStringLiteral("Admin")};
const QStringList kStatuses{QStringLiteral("Active"), QStringLiteral("Inactive")};

QLineEdit *textEntry(const QString &var, QWidget *parent) {
  QLineEdit *e = form::entry(var, parent);
  e->setMaxLength(std::numeric_limits<int>::max()); // a long stored text must come back whole
  return e;
}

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
    for (const std::optional<std::string> *v :
         {&loaded->name, &loaded->utype, &loaded->status, &loaded->email, &loaded->contact})
      db::bindValue(q, next++, *v);
  if (q.exec() == 0)
    return Outcome::Changed;
  tx.commit();
  return Outcome::Updated;
}

/// False when the user was already gone.
bool deleteUser(const std::string &uid) {
  SQLite::Database conn = db::open();
  SQLite::Transaction tx(conn, SQLite::TransactionBehavior::IMMEDIATE);
  SQLite::Statement q(conn, sql::delete_);
  q.bind(1, uid);
  const bool deleted = q.exec() > 0;
  tx.commit();
  return deleted;
}

void searchUsers(std::string_view column, const QString &text, RowSink &sink) {
  const std::string statement = std::string(sql::searchHead).append(column) + sql::searchTail;
  SQLite::Database conn = db::open();
  SQLite::Statement q(conn, statement);
  q.bind(1, db::containsPattern(text));
  db::copyRows(q, sink);
}

QString latin1(std::string_view s) {
  return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

const SearchBy *searchByEntry(const QString &entry) {
  for (const SearchBy &s : kSearchBy)
    if (entry == latin1(s.entry))
      return &s;
  return nullptr;
}

/// Whether the User ID field addresses the user whose ID the grid showed: IDs compare as
/// numbers, so "0101" is user 101.
bool sameUser(const QString &shownId, const QString &typed) {
  bool shownOk = false, typedOk = false;
  const qlonglong a = shownId.toLongLong(&shownOk), b = typed.toLongLong(&typedOk);
  return shownOk && typedOk ? a == b : shownId == typed;
}

/// Shows the stored text when the list holds it exactly, and an empty choice otherwise.
void showChoice(QComboBox *box, const QString &stored) {
  box->setCurrentIndex(box->findText(stored, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

} // namespace

userClass::userClass(QWidget *window) : QObject(window), window_(window) {
  frame::applyPopup(window);
  auto *layout = new QVBoxLayout(window);
  layout->setContentsMargins(10, 6, 10, 16);
  layout->setSpacing(8);
  buildSearchBar();
  window->layout()->addWidget(frame::titleBar(QStringLiteral("User Details"), window));
  buildForm();
  buildButtons();
  buildGrid();
  chainTabOrder();

  connect(btn_search_, &QPushButton::clicked, this, &userClass::search);
  connect(var_searchtxt_, &QLineEdit::returnPressed, this, &userClass::search);
  connect(btn_add_, &QPushButton::clicked, this, &userClass::add);
  connect(btn_update_, &QPushButton::clicked, this, &userClass::update);
  connect(btn_delete_, &QPushButton::clicked, this, &userClass::delete_);
  connect(btn_clear_, &QPushButton::clicked, this, &userClass::clear);
  connect(UserTable_, &RecordGrid::rowChosen, this, &userClass::get_data);

  set_mode(Mode::Adding);
  var_searchby_->setFocus();
  show();
}

void userClass::buildSearchBar() {
  auto *box = new QGroupBox(QStringLiteral("Search User"), window_);
  box->setObjectName(QStringLiteral("searchBox"));
  auto *h = new QHBoxLayout(box);
  h->setContentsMargins(10, 14, 10, 8);
  QStringList choices{form::kSelect};
  for (const SearchBy &s : kSearchBy)
    choices << latin1(s.entry);
  var_searchby_ = form::dropDown(QStringLiteral("var_searchby"), choices, box);
  var_searchtxt_ = textEntry(QStringLiteral("var_searchtxt"), box);
  btn_search_ = form::button(QStringLiteral("btn_search"), QStringLiteral("Search"), box);
  var_searchby_->setMinimumWidth(160);
  var_searchtxt_->setMinimumWidth(280);
  // The box shows no captions of its own; these name the two fields for screen readers.
  for (QLabel *l : {form::caption(QStringLiteral("Search By"), var_searchby_, box),
                    form::caption(QStringLiteral("Search Text"), var_searchtxt_, box)})
    l->hide();
  h->addWidget(var_searchby_);
  h->addWidget(var_searchtxt_);
  h->addWidget(btn_search_);
  box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  qobject_cast<QVBoxLayout *>(window_->layout())->addWidget(box, 0, Qt::AlignHCenter);
}

void userClass::buildForm() {
  auto *panel = new QWidget(window_);
  auto *g = new QGridLayout(panel);
  g->setContentsMargins(0, 0, 0, 0);
  g->setHorizontalSpacing(12);
  g->setVerticalSpacing(8);
  var_user_id_ = textEntry(QStringLiteral("var_user_id"), panel);
  var_name_ = textEntry(QStringLiteral("var_name"), panel);
  var_pass_ = form::passwordEntry(QStringLiteral("var_pass"), panel);
  var_utype_ = form::dropDown(QStringLiteral("var_utype"), kUserTypes, panel);
  var_status_ = form::dropDown(QStringLiteral("var_status"), kStatuses, panel);
  var_email_ = textEntry(QStringLiteral("var_email"), panel);
  var_contact_ = textEntry(QStringLiteral("var_contact"), panel);

  const auto place = [&](int row, int pair, const QString &text, QWidget *field) {
    g->addWidget(form::caption(text, field, panel), row, pair * 2);
    g->addWidget(field, row, pair * 2 + 1);
  };
  place(0, 0, QStringLiteral("User ID"), var_user_id_);
  place(0, 1, QStringLiteral("Name"), var_name_);
  place(0, 2, QStringLiteral("Password"), var_pass_);
  place(1, 0, QStringLiteral("User Type"), var_utype_);
  place(1, 1, QStringLiteral("Status"), var_status_);
  place(2, 0, QStringLiteral("Email"), var_email_);
  place(2, 1, QStringLiteral("Contact"), var_contact_);
  for (int c : {1, 3, 5})
    g->setColumnStretch(c, 1);
  window_->layout()->addWidget(panel);
}

void userClass::buildButtons() {
  auto *row = new QHBoxLayout;
  row->setSpacing(8);
  btn_add_ = form::button(QStringLiteral("btn_add"), QStringLiteral("Save"), window_);
  btn_update_ = form::button(QStringLiteral("btn_update"), QStringLiteral("Update"), window_);
  btn_delete_ = form::button(QStringLiteral("btn_delete"), QStringLiteral("Delete"), window_);
  btn_clear_ = form::button(QStringLiteral("btn_clear"), QStringLiteral("Clear"), window_);
  row->addStretch(3);
  for (QPushButton *b : {btn_add_, btn_update_, btn_delete_, btn_clear_}) {
    b->setMinimumWidth(100);
    row->addWidget(b);
  }
  row->addStretch(1);
  qobject_cast<QVBoxLayout *>(window_->layout())->addLayout(row);
}

void userClass::buildGrid() {
  UserTable_ = new RecordGrid(QStringLiteral("UserTable"),
                              {{QStringLiteral("uid"), QStringLiteral("User ID"), 90},
                               {QStringLiteral("name"), QStringLiteral("Name"), 220},
                               {QStringLiteral("utype"), QStringLiteral("User Type"), 120},
                               {QStringLiteral("status"), QStringLiteral("Status"), 100},
                               {QStringLiteral("email"), QStringLiteral("Email"), 260},
                               {QStringLiteral("contact"), QStringLiteral("Contact"), 210}},
                              window_);
  qobject_cast<QVBoxLayout *>(window_->layout())->addWidget(UserTable_, 1);
}

void userClass::chainTabOrder() {
  QWidget *const order[] = {var_searchby_, var_searchtxt_, btn_search_, var_user_id_, var_name_,
                            var_pass_,     var_utype_,     var_status_, var_email_,   var_contact_,
                            btn_add_,      btn_update_,    btn_delete_, btn_clear_,   UserTable_};
  for (std::size_t i = 1; i < std::size(order); ++i)
    QWidget::setTabOrder(order[i - 1], order[i]);
}

void userClass::set_mode(Mode mode) {
  const bool adding = mode == Mode::Adding;
  btn_add_->setEnabled(adding);
  btn_update_->setEnabled(!adding);
  btn_delete_->setEnabled(!adding);
}

bool userClass::loadAll(RecordTable &rows) {
  try {
    allUsers(rows);
    return true;
  } catch (const std::exception &e) {
    dialogs::reportError(window_, e);
    return false;
  }
}

void userClass::show() {
  RecordTable rows;
  if (loadAll(rows))
    UserTable_->records()->replace(std::move(rows));
}

UserFields userClass::fields() const {
  return {db::utf8(var_user_id_->text()),      db::utf8(var_name_->text()),
          db::utf8(var_utype_->currentText()), db::utf8(var_status_->currentText()),
          db::utf8(var_email_->text()),        db::utf8(var_contact_->text())};
}

void userClass::add() {
  if (var_user_id_->text().isEmpty() || var_pass_->text().isEmpty() ||
      var_name_->text().isEmpty()) {
    dialogs::error(window_, QStringLiteral("User ID, Password and Name must be required"));
    return;
  }
  try {
    bool added = false;
    {
      BusyCursor busy; // hashing takes a noticeable moment
      added = addUser(fields(), password::hash(db::utf8(var_pass_->text())));
    }
    if (!added) {
      dialogs::error(window_, QStringLiteral("This user ID already assigned, try different ID"));
      return;
    }
  } catch (const std::exception &e) {
    dialogs::reportError(window_, e);
    return;
  }
  dialogs::success(window_, QStringLiteral("User Added Successfully"));
  show();
}

void userClass::update() {
  if (var_user_id_->text().isEmpty()) {
    dialogs::error(window_, QStringLiteral("User ID must be required"));
    return;
  }
  const UserFields u = fields();
  // The user the form loaded is written only if nobody changed it meanwhile; an ID typed over
  // the loaded one addresses a user the form never showed, and is written as it is.
  std::optional<LoadedUser> loaded;
  if (loaded_ && sameUser(loaded_->uid, var_user_id_->text()))
    loaded = loaded_;
  try {
    Outcome outcome = Outcome::Updated;
    {
      BusyCursor busy;
      std::optional<std::string> stored;
      if (!var_pass_->text().isEmpty())
        stored = password::hash(db::utf8(var_pass_->text()));
      outcome = updateUser(u, stored, loaded);
    }
    if (outcome == Outcome::NoSuchUser) {
      dialogs::error(window_, QStringLiteral("Invalid Employee ID"));
      return;
    }
    if (outcome == Outcome::Changed) { // the form keeps what was typed, the password too
      dialogs::error(window_, dialogs::kChangedElsewhere);
      return;
    }
  } catch (const std::exception &e) {
    dialogs::reportError(window_, e);
    return;
  }
  // The form stays on this user, which now holds what it shows.
  if (loaded)
    loaded_ = LoadedUser{loaded->uid, u.name, u.utype, u.status, u.email, u.contact};
  dialogs::success(window_, QStringLiteral("User Updated Successfully"));
  show();
}

void userClass::delete_() {
  const std::string uid = db::utf8(var_user_id_->text());
  if (uid.empty()) {
    dialogs::error(window_, QStringLiteral("User ID must be required"));
    return;
  }
  try {
    if (!userExists(uid)) {
      dialogs::error(window_, QStringLiteral("Invalid User ID"));
      return;
    }
    if (!dialogs::confirm(window_, QStringLiteral("Do you really want to delete?")))
      return;
    if (!deleteUser(uid)) { // deleted from another window while the question was open
      dialogs::error(window_, QStringLiteral("Invalid User ID"));
      return;
    }
  } catch (const std::exception &e) {
    dialogs::reportError(window_, e);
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
  for (QLineEdit *e :
       {var_user_id_, var_name_, var_pass_, var_email_, var_contact_, var_searchtxt_})
    e->clear();
  var_utype_->setCurrentText(QStringLiteral("Admin"));
  var_status_->setCurrentText(QStringLiteral("Active"));
  var_searchby_->setCurrentText(form::kSelect);
  loaded_.reset();
  UserTable_->records()->replace(std::move(rows));
  set_mode(Mode::Adding);
}

void userClass::search() {
  const SearchBy *by = searchByEntry(var_searchby_->currentText());
  if (!by) {
    dialogs::error(window_, QStringLiteral("Select Search by option"));
    return;
  }
  if (var_searchtxt_->text().isEmpty()) {
    dialogs::error(window_, QStringLiteral("Search input should be required"));
    return;
  }
  RecordTable rows;
  try {
    searchUsers(by->column, var_searchtxt_->text(), rows);
  } catch (const std::exception &e) {
    dialogs::reportError(window_, e);
    return;
  }
  if (rows.rowCount() == 0) {
    dialogs::error(window_, QStringLiteral("No record found"));
    return;
  }
  UserTable_->records()->replace(std::move(rows));
}

void userClass::get_data(int row, const QStringList &texts) {
  const RecordTable &table = UserTable_->records()->table();
  const auto stored = [&](std::size_t col) {
    return table.value(static_cast<std::size_t>(row), col);
  };
  loaded_ = LoadedUser{texts.value(0), stored(1), stored(2), stored(3), stored(4), stored(5)};
  var_user_id_->setText(texts.value(0));
  var_name_->setText(texts.value(1));
  showChoice(var_utype_, texts.value(2));
  showChoice(var_status_, texts.value(3));
  var_email_->setText(texts.value(4));
  var_contact_->setText(texts.value(5));
  var_pass_->clear();
  set_mode(Mode::Editing);
}
