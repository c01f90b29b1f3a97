#include "chartac.h"

#include "busy.h"
#include "db.h"
#include "dialogs.h"
#include "form.h"
#include "frame.h"
#include "grid.h"

#include <SQLiteCpp/Transaction.h>

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>
#include <optional>
#include <string>

namespace sql {
constexpr const char *show =
    "SELECT id, ac_id, ac_name, ac_type, statement_type FROM chartac ORDER BY id";
constexpr const char *codeExists = "SELECT 1 FROM chartac WHERE ac_id = ? LIMIT 1";
constexpr const char *add =
    "INSERT INTO chartac (ac_id, ac_name, ac_type, statement_type) VALUES (?, ?, ?, ?)";
constexpr const char *update =
    "UPDATE chartac SET ac_name = ?, ac_type = ?, statement_type = ? WHERE ac_id = ?";
// The same, only while the row that the form loaded (by id) still holds what it showed; IS
// matches NULL with NULL and texts byte for byte.
constexpr const char *updateLoaded =
    "UPDATE chartac SET ac_name = ?, ac_type = ?, statement_type = ? WHERE ac_id = ?"
    " AND EXISTS (SELECT 1 FROM chartac WHERE id = ? AND ac_id IS ? AND ac_name IS ?"
    " AND ac_type IS ? AND statement_type IS ?)";
constexpr const char *linesUseCode = "SELECT 1 FROM gl_tran WHERE ac_id = ? LIMIT 1";
constexpr const char *delete_ = "DELETE FROM chartac WHERE ac_id = ?";
// search: the head, one column of kSearchBy, the tail.
constexpr const char *searchHead =
    "SELECT id, ac_id, ac_name, ac_type, statement_type FROM chartac WHERE ";
constexpr const char *searchTail = " LIKE ? ORDER BY id";
} // namespace sql

namespace {

struct SearchBy {
  const char *entry;
  const char *column;
};
constexpr SearchBy kSearchBy[] = {
    {"ac_id", "ac_id"},
    {"ac_name", "ac_name"},
    {"ac_type", "ac_type"},
};

const QStringList kAccountTypes = {
    QStringLiteral("Current Assets"),
    QStringLiteral("Account Receivables"),
    QStringLiteral("Other Debtors"),
    QStringLiteral("Non Current Assets"),
    QStringLiteral("Current Liabilities"),
    QStringLiteral("Account Payables"),
    QStringLiteral("Other Creditors"),
    QStringLiteral("Non Current Liabilities"),
    QStringLiteral("Equity"),
    QStringLiteral("Income"),
    QStringLiteral("Cost of Good Sold"),
    QStringLiteral("Expense"),
};
const QStringList kStatementTypes = {QStringLiteral("Balance Sheet"),
                                     QStringLiteral("Income Statement")};

struct Account {
  std::string code;
  std::string name;
  std::string type;
  std::string statementType;
};

// --- data ---------------------------------------------------------------------------------

void readAccounts(RowSink &sink) {
  SQLite::Database conn = db::open();
  SQLite::Statement q(conn, sql::show);
  db::copyRows(q, sink);
}

void findAccounts(const SearchBy &by, const QString &text, RowSink &sink) {
  SQLite::Database conn = db::open();
  SQLite::Statement q(conn, std::string(sql::searchHead) + by.column + sql::searchTail);
  q.bind(1, db::containsPattern(text));
  db::copyRows(q, sink);
}

bool codeExists(SQLite::Database &conn, const std::string &code) {
  SQLite::Statement q(conn, sql::codeExists);
  q.bind(1, code);
  return q.executeStep();
}

bool accountExists(const std::string &code) {
  SQLite::Database conn = db::open();
  return codeExists(conn, code);
}

/// False, and nothing written, when an account already has this code.
bool insertAccount(const Account &a) {
  SQLite::Database conn = db::open();
  // The test and the insert in one write transaction, so two windows cannot both add a code.
  SQLite::Transaction tx(conn, SQLite::TransactionBehavior::IMMEDIATE);
  if (codeExists(conn, a.code))
    return false;
  SQLite::Statement q(conn, sql::add);
  q.bind(1, a.code);
  q.bind(2, a.name);
  q.bind(3, a.type);
  q.bind(4, a.statementType);
  q.exec();
  tx.commit();
  return true;
}

enum class Outcome { Updated, NoSuchCode, Changed };

/// Gives the accounts with this code the form's name and types. When `loaded` is given (the
/// form holds the row it loaded) only while that row is still as loaded.
Outcome updateAccount(const Account &a, const std::optional<LoadedAccount> &loaded) {
  SQLite::Database conn = db::open();
  SQLite::Transaction tx(conn, SQLite::TransactionBehavior::IMMEDIATE);
  SQLite::Statement q(conn, loaded ? sql::updateLoaded : sql::update);
  q.bind(1, a.name);
  q.bind(2, a.type);
  q.bind(3, a.statementType);
  q.bind(4, a.code);
  if (loaded) {
    int i = 5;
    for (const std::optional<std::string> *v :
         {&loaded->id, &loaded->code, &loaded->name, &loaded->type, &loaded->statementType})
      db::bindValue(q, i++, *v);
  }
  if (q.exec() > 0) {
    tx.commit();
    return Outcome::Updated;
  }
  return codeExists(conn, a.code) ? Outcome::Changed : Outcome::NoSuchCode;
}

enum class Removal { Removed, InUse, Gone };

/// Deletes the accounts with this code unless a ledger line carries it. The ledger is read in
/// the same write transaction as the delete, so no line can be posted in between.
Removal removeAccount(const std::string &code) {
  SQLite::Database conn = db::open();
  SQLite::Transaction tx(conn, SQLite::TransactionBehavior::IMMEDIATE);
  SQLite::Statement inUse(conn, sql::linesUseCode);
  inUse.bind(1, code);
  if (inUse.executeStep())
    return Removal::InUse;
  SQLite::Statement q(conn, sql::delete_);
  q.bind(1, code);
  const int removed = q.exec();
  tx.commit();
  return removed > 0 ? Removal::Removed : Removal::Gone;
}

// --- screen -------------------------------------------------------------------------------

const QString kAllFields = QStringLiteral("All fields must be required");
const QString kNoRecord = QStringLiteral("No record found");
const QString kInvalidAcCode = QStringLiteral("Invalid A/c Code");

QLineEdit *textEntry(const QString &var, QWidget *parent) {
  QLineEdit *e = form::entry(var, parent);
  e->setMaxLength(std::numeric_limits<int>::max()); // a long stored text must come back whole
  return e;
}

/// Shows `text` in the read-only drop-down, or "Select" when it offers no such entry.
void showChoice(QComboBox *box, const QString &text) {
  const int i = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
  box->setCurrentIndex(i > 0 ? i : 0);
}

} // namespace

chartacClass::chartacClass(QWidget *window) : QObject(window), window_(window) {
  frame::applyPopup(window);
  // The first field holds the focus, so the window itself need not be a Tab stop.
  window->setFocusPolicy(Qt::NoFocus);
  auto *layout = new QVBoxLayout(window);
  layout->setContentsMargins(10, 6, 10, 16);
  layout->setSpacing(8);
  buildSearchBar();
  layout->addWidget(frame::titleBar(QStringLiteral("Chart of Account"), window));
  buildForm();
  buildButtons();
  buildGrid();
  chainTabOrder();

  connect(btn_search_, &QPushButton::clicked, this, &chartacClass::search);
  connect(var_searchtxt_, &QLineEdit::returnPressed, this, &chartacClass::search);
  connect(btn_add_, &QPushButton::clicked, this, &chartacClass::add);
  connect(btn_update_, &QPushButton::clicked, this, &chartacClass::update);
  connect(btn_delete_, &QPushButton::clicked, this, &chartacClass::delete_);
  connect(btn_clear_, &QPushButton::clicked, this, &chartacClass::clear);
  connect(ChartacTable_, &RecordGrid::rowChosen, this, &chartacClass::get_data);

  set_mode(Mode::Adding);
  var_searchby_->setFocus();
  show();
}

void chartacClass::buildSearchBar() {
  auto *box = new QGroupBox(QStringLiteral("Search Account"), window_);
  auto *h = new QHBoxLayout(box);
  h->setContentsMargins(10, 14, 10, 8);
  QStringList entries{form::kSelect};
  for (const SearchBy &by : kSearchBy)
    entries << QString::fromLatin1(by.entry);
  var_searchby_ = form::dropDown(QStringLiteral("var_searchby"), entries, box);
  var_searchby_->setFixedWidth(160);
  var_searchtxt_ = textEntry(QStringLiteral("var_searchtxt"), box);
  var_searchtxt_->setFixedWidth(280);
  btn_search_ = form::button(QStringLiteral("btn_search"), QStringLiteral("Search"), box);
  // The box shows no captions of its own; these name the two fields for screen readers.
  for (QLabel *l : {form::caption(QStringLiteral("Search By"), var_searchby_, box),
                    form::caption(QStringLiteral("Search Text"), var_searchtxt_, box)})
    l->hide();
  h->addWidget(var_searchby_);
  h->addWidget(var_searchtxt_);
  h->addWidget(btn_search_);

  auto *row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(box);
  row->addStretch(1);
  qobject_cast<QVBoxLayout *>(window_->layout())->addLayout(row);
}

void chartacClass::buildForm() {
  auto *panel = new QWidget(window_);
  auto *g = new QGridLayout(panel);
  g->setContentsMargins(0, 4, 0, 4);
  g->setHorizontalSpacing(12);
  g->setVerticalSpacing(8);
  var_code_ = textEntry(QStringLiteral("var_code"), panel);
  var_acname_ = textEntry(QStringLiteral("var_acname"), panel);
  var_actype_ = form::dropDown(QStringLiteral("var_actype"),
                               QStringList{form::kSelect} + kAccountTypes, panel);
  var_stmttype_ = form::dropDown(QStringLiteral("var_stmttype"),
                                 QStringList{form::kSelect} + kStatementTypes, panel);
  g->addWidget(form::caption(QStringLiteral("A/c Code"), var_code_, panel), 0, 0);
  g->addWidget(var_code_, 0, 1);
  g->addWidget(form::caption(QStringLiteral("Name"), var_acname_, panel), 0, 2);
  g->addWidget(var_acname_, 0, 3);
  g->addWidget(form::caption(QStringLiteral("A/c Type"), var_actype_, panel), 1, 0);
  g->addWidget(var_actype_, 1, 1);
  g->addWidget(form::caption(QStringLiteral("Statement Type"), var_stmttype_, panel), 1, 2);
  g->addWidget(var_stmttype_, 1, 3);
  g->setColumnStretch(1, 1);
  g->setColumnStretch(3, 1);
  window_->layout()->addWidget(panel);
}

void chartacClass::buildButtons() {
  auto *row = new QHBoxLayout;
  row->addStretch(3);
  btn_add_ = form::button(QStringLiteral("btn_add"), QStringLiteral("Save"), window_);
  btn_update_ = form::button(QStringLiteral("btn_update"), QStringLiteral("Update"), window_);
  btn_delete_ = form::button(QStringLiteral("btn_delete"), QStringLiteral("Delete"), window_);
  btn_clear_ = form::button(QStringLiteral("btn_clear"), QStringLiteral("Clear"), window_);
  for (QPushButton *b : {btn_add_, btn_update_, btn_delete_, btn_clear_}) {
    b->setMinimumWidth(100);
    row->addWidget(b);
  }
  row->addStretch(1);
  qobject_cast<QVBoxLayout *>(window_->layout())->addLayout(row);
}

void chartacClass::buildGrid() {
  ChartacTable_ =
      new RecordGrid(QStringLiteral("ChartacTable"),
                     {{QStringLiteral("id"), QStringLiteral("ID"), 50},
                      {QStringLiteral("ac_id"), QStringLiteral("A/c Code"), 100},
                      {QStringLiteral("ac_name"), QStringLiteral("Name"), 330},
                      {QStringLiteral("ac_type"), QStringLiteral("A/c Type"), 260},
                      {QStringLiteral("statement_type"), QStringLiteral("Statement Type"), 260}},
                     window_);
  ChartacTable_->setAccessibleName(QStringLiteral("Chart of Account"));
  ChartacTable_->setTabKeyNavigation(false); // Tab leaves the grid; arrows move in it
  qobject_cast<QVBoxLayout *>(window_->layout())->addWidget(ChartacTable_, 1);
}

void chartacClass::chainTabOrder() {
  QWidget *const order[] = {var_searchby_, var_searchtxt_, btn_search_,   var_code_,
                            var_acname_,   var_actype_,    var_stmttype_, btn_add_,
                            btn_update_,   btn_delete_,    btn_clear_,    ChartacTable_};
  for (std::size_t i = 1; i < std::size(order); ++i)
    QWidget::setTabOrder(order[i - 1], order[i]);
}

void chartacClass::set_mode(Mode mode) {
  const bool adding = mode == Mode::Adding;
  btn_add_->setEnabled(adding);
  btn_update_->setEnabled(!adding);
  btn_delete_->setEnabled(!adding);
}

bool chartacClass::formComplete() const {
  return !var_code_->text().isEmpty() && var_actype_->currentIndex() > 0 &&
         var_stmttype_->currentIndex() > 0;
}

bool chartacClass::loadAll(RecordTable &rows) {
  try {
    BusyCursor busy;
    readAccounts(rows);
    return true;
  } catch (const std::exception &e) {
    dialogs::reportError(window_, e);
    return false;
  }
}

void chartacClass::show() {
  RecordTable rows;
  if (loadAll(rows))
    ChartacTable_->records()->replace(std::move(rows));
}

void chartacClass::add() {
  if (!formComplete()) {
    dialogs::error(window_, kAllFields);
    return;
  }
  const Account a{db::utf8(var_code_->text()), db::utf8(var_acname_->text()),
                  db::utf8(var_actype_->currentText()), db::utf8(var_stmttype_->currentText())};
  try {
    bool added = false;
    {
      BusyCursor busy;
      added = insertAccount(a);
    }
    if (!added) {
      dialogs::error(window_, QStringLiteral("This A/c Code already assigned, try different code"));
      return;
    }
  } catch (const std::exception &e) {
    dialogs::reportError(window_, e);
    return;
  }
  dialogs::success(window_, QStringLiteral("Account Added Successfully"));
  show();
}

void chartacClass::update() {
  if (!formComplete()) {
    dialogs::error(window_, kAllFields);
    return;
  }
  // The account addressed is the code in the field now, whichever row was clicked.
  const Account a{db::utf8(var_code_->text()), db::utf8(var_acname_->text()),
                  db::utf8(var_actype_->currentText()), db::utf8(var_stmttype_->currentText())};
  // The account the form loaded is written only if nobody changed it meanwhile. A code typed
  // over the loaded one addresses an account the form never showed, and is written as it is.
  std::optional<LoadedAccount> loaded;
  if (loaded_ && loaded_->code == a.code)
    loaded = loaded_;
  try {
    Outcome outcome = Outcome::Updated;
    {
      BusyCursor busy;
      outcome = updateAccount(a, loaded);
    }
    if (outcome == Outcome::NoSuchCode) {
      dialogs::error(window_, QStringLiteral("Invalid Account Code"));
      return;
    }
    if (outcome == Outcome::Changed) { // the form keeps what was typed
      dialogs::error(window_, dialogs::kChangedElsewhere);
      return;
    }
  } catch (const std::exception &e) {
    dialogs::reportError(window_, e);
    return;
  }
  loaded_.reset();
  dialogs::success(window_, QStringLiteral("Account Updated Successfully"));
  show();
  set_mode(Mode::Adding);
}

void chartacClass::delete_() {
  const QString code = var_code_->text();
  if (code.isEmpty()) {
    dialogs::error(window_, QStringLiteral("A/c Code must be required"));
    return;
  }
  try {
    bool exists = false;
    {
      BusyCursor busy;
      exists = accountExists(db::utf8(code));
    }
    if (!exists) {
      dialogs::error(window_, kInvalidAcCode);
      return;
    }
    if (!dialogs::confirm(window_, QStringLiteral("Do you really want to delete?")))
      return;
    Removal result = Removal::Gone;
    {
      BusyCursor busy;
      result = removeAccount(db::utf8(code));
    }
    switch (result) {
    case Removal::InUse:
      dialogs::error(window_, QStringLiteral("Gl transactions exited, can not delete"));
      return;
    case Removal::Gone: // deleted from another window while the question was open
      dialogs::error(window_, kInvalidAcCode);
      return;
    case Removal::Removed:
      break;
    }
  } catch (const std::exception &e) {
    dialogs::reportError(window_, e);
    return;
  }
  dialogs::info(window_, dialogs::kDeleteTitle, QStringLiteral("Account Deleted Successfully"));
  clear();
}

void chartacClass::clear() {
  RecordTable rows;
  if (!loadAll(rows))
    return;
  var_code_->clear();
  var_acname_->clear();
  var_searchtxt_->clear();
  var_actype_->setCurrentIndex(0);
  var_stmttype_->setCurrentIndex(0);
  var_searchby_->setCurrentIndex(0);
  loaded_.reset();
  ChartacTable_->records()->replace(std::move(rows));
  set_mode(Mode::Adding);
}

void chartacClass::search() {
  const SearchBy *by = nullptr;
  for (const SearchBy &s : kSearchBy)
    if (var_searchby_->currentText() == QLatin1String(s.entry))
      by = &s;
  if (!by) {
    dialogs::error(window_, QStringLiteral("Select Search by option"));
    return;
  }
  const QString text = var_searchtxt_->text();
  if (text.isEmpty()) {
    dialogs::error(window_, QStringLiteral("Search input should be required"));
    return;
  }
  RecordTable rows;
  try {
    BusyCursor busy;
    findAccounts(*by, text, rows);
  } catch (const std::exception &e) {
    dialogs::reportError(window_, e);
    return;
  }
  if (rows.rowCount() == 0) {
    dialogs::error(window_, kNoRecord);
    return;
  }
  ChartacTable_->records()->replace(std::move(rows));
}

void chartacClass::get_data(int row, const QStringList &texts) {
  if (texts.size() < 5)
    return;
  const RecordTable &table = ChartacTable_->records()->table();
  const auto stored = [&](std::size_t col) {
    return table.value(static_cast<std::size_t>(row), col);
  };
  loaded_ = LoadedAccount{stored(0), stored(1), stored(2), stored(3), stored(4)};
  var_code_->setText(texts[1]);
  var_acname_->setText(texts[2]);
  showChoice(var_actype_, texts[3]);
  showChoice(var_stmttype_, texts[4]);
  set_mode(Mode::Editing);
}
