#include "user.h"

#include "db.h"
#include "dialogs.h"
#include "form.h"
#include "frame.h"
#include "grid.h"
#include "op.h"
#include "password.h"

#include <SQLiteCpp/Database.h>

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
#include <vector>

namespace {

using form::SearchBy;
/// The search-by list: each entry names one of the list's searchable columns.
constexpr std::array<SearchBy, 3> kSearchBy{{
    {"Email", users::kSearchable[0]},
    {"Name", users::kSearchable[1]},
    {"Contact", users::kSearchable[2]},
}};

/// A drop-down's choices, as the books give them.
QStringList choices(const std::vector<std::string> &books) {
  QStringList out;
  for (const std::string &c : books)
    out.append(db::fromUtf8(c));
  return out;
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
  var_utype = form::dropDown(QStringLiteral("var_utype"), choices(users::userTypes()), panel);
  var_status = form::dropDown(QStringLiteral("var_status"), choices(users::statuses()), panel);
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
  UserTable = new RecordGrid(QStringLiteral("UserTable"), gridColumns(users::kList), window_);
  return UserTable;
}

void userClass::setTabOrder() {
  form::chainTabs({searchBar.var_searchby, searchBar.var_searchtxt, searchBar.btn_search,
                   var_user_id, var_name, var_pass, var_utype, var_status, var_email, var_contact,
                   buttons.btn_add, buttons.btn_update, buttons.btn_delete, buttons.btn_clear,
                   UserTable});
}

bool userClass::loadAll() {
  return op::fill(window_, UserTable,
                  [](SQLite::Database &conn, RowSink &rows) { users::list(conn, rows); });
}

void userClass::show() { loadAll(); }

users::Fields userClass::fields() const {
  return {.uid = db::utf8(var_user_id->text()),
          .name = db::utf8(var_name->text()),
          .utype = db::utf8(var_utype->currentText()),
          .status = db::utf8(var_status->currentText()),
          .email = db::utf8(var_email->text()),
          .contact = db::utf8(var_contact->text())};
}

void userClass::add() {
  if (var_user_id->text().isEmpty() || var_pass->text().isEmpty() || var_name->text().isEmpty()) {
    dialogs::error(window_, QStringLiteral("User ID, Password and Name must be required"));
    return;
  }
  const users::Fields u = fields();
  const std::string typed = db::utf8(var_pass->text());
  bool added = false;
  // Hashing takes a noticeable moment, so it runs under the busy cursor too, before the write
  // lock is taken.
  if (!op::run(window_, [&] {
        const std::string stored = password::hash(typed);
        db::write([&](SQLite::Database &conn) { added = users::add(conn, u, stored); });
      }))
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
  const users::Fields u = fields();
  // The user the form loaded is written only if nobody changed it meanwhile; an ID typed over
  // the loaded one addresses a user the form never showed, and is written as it is.
  std::optional<users::Loaded> loaded;
  if (loaded_ && sameUser(db::fromUtf8(loaded_->uid), var_user_id->text()))
    loaded = loaded_;
  const std::string typed = db::utf8(var_pass->text());
  Guarded outcome = Guarded::Done;
  if (!op::run(window_, [&] {
        std::optional<std::string> stored;
        if (!typed.empty())
          stored = password::hash(typed);
        db::write(
            [&](SQLite::Database &conn) { outcome = users::update(conn, u, stored, loaded); });
      }))
    return;
  // Refused, the form keeps what was typed, the password too.
  if (!op::told(window_, outcome,
                {.done = QStringLiteral("User Updated Successfully"),
                 .missing = QStringLiteral("Invalid Employee ID"),
                 .changed = dialogs::changedElsewhere(dialogs::Refused::Update,
                                                      dialogs::PickAgain::BySearch)}))
    return;
  // The form stays on this user, which now holds what it shows.
  if (loaded)
    loaded_ = users::Loaded{.uid = loaded->uid,
                            .name = u.name,
                            .utype = u.utype,
                            .status = u.status,
                            .email = u.email,
                            .contact = u.contact};
  show();
}

void userClass::delete_() {
  const std::string uid = db::utf8(var_user_id->text());
  if (uid.empty()) {
    dialogs::error(window_, kUserIdRequired);
    return;
  }
  bool exists = false;
  if (!op::read(window_, [&](SQLite::Database &conn) { exists = users::exists(conn, uid); }))
    return;
  if (!exists) {
    dialogs::error(window_, kInvalidUserId);
    return;
  }
  if (!dialogs::confirm(window_, dialogs::kReallyDelete))
    return;
  // As Update: the user the form loaded goes only if nobody changed it meanwhile.
  std::optional<users::Loaded> loaded;
  if (loaded_ && sameUser(db::fromUtf8(loaded_->uid), var_user_id->text()))
    loaded = loaded_;
  Guarded outcome = Guarded::Done;
  if (!op::write(window_,
                 [&](SQLite::Database &conn) { outcome = users::remove(conn, uid, loaded); }))
    return;
  if (outcome != Guarded::Done) { // Missing: deleted from another window meanwhile
    op::told(window_, outcome,
             {.done = {},
              .missing = kInvalidUserId,
              .changed = dialogs::changedElsewhere(dialogs::Refused::Delete,
                                                   dialogs::PickAgain::BySearch)});
    return;
  }
  dialogs::info(window_, dialogs::kDeleteTitle, QStringLiteral("User Deleted Successfully"));
  clear();
}

void userClass::clear() {
  // The list is read first, so that a failure leaves the form and the buttons as they were.
  if (!loadAll())
    return;
  for (QLineEdit *e : {var_user_id, var_name, var_pass, var_email, var_contact})
    e->clear();
  var_utype->setCurrentText(QStringLiteral("Admin"));
  var_status->setCurrentText(QStringLiteral("Active"));
  searchBar.reset();
  loaded_.reset();
  buttons.setMode(Mode::Adding);
}

void userClass::search() {
  const SearchBy *by = searchBar.validated(window_);
  if (!by)
    return;
  const std::string text = db::utf8(searchBar.var_searchtxt->text());
  op::fillOrNone(window_, UserTable, [&](SQLite::Database &conn, RowSink &rows) {
    users::search(conn, by->column, text, rows);
  });
}

void userClass::get_data(int row, const QStringList &texts) {
  using Col = users::Col;
  const RecordTable &table = UserTable->records()->table();
  const auto stored = [&](Col col) {
    return table.value(static_cast<std::size_t>(row), static_cast<std::size_t>(col));
  };
  loaded_ = users::Loaded{.uid = db::utf8(texts.value(Col::Uid)),
                          .name = stored(Col::Name),
                          .utype = stored(Col::Type),
                          .status = stored(Col::Status),
                          .email = stored(Col::Email),
                          .contact = stored(Col::Contact)};
  var_user_id->setText(texts.value(Col::Uid));
  var_name->setText(texts.value(Col::Name));
  form::choose(var_utype, texts.value(Col::Type));
  form::choose(var_status, texts.value(Col::Status));
  var_email->setText(texts.value(Col::Email));
  var_contact->setText(texts.value(Col::Contact));
  var_pass->clear();
  buttons.setMode(Mode::Editing);
}
