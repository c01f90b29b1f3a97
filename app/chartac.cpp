#include "chartac.h"

#include "db.h"
#include "dialogs.h"
#include "form.h"
#include "frame.h"
#include "grid.h"
#include "op.h"

#include <SQLiteCpp/Transaction.h>

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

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
// Guarded as updateLoaded is.
constexpr const char *deleteLoaded =
    "DELETE FROM chartac WHERE ac_id = ?"
    " AND EXISTS (SELECT 1 FROM chartac WHERE id = ? AND ac_id IS ? AND ac_name IS ?"
    " AND ac_type IS ? AND statement_type IS ?)";
// search: the head, one column of kSearchBy, the tail.
constexpr const char *searchHead =
    "SELECT id, ac_id, ac_name, ac_type, statement_type FROM chartac WHERE ";
constexpr const char *searchTail = " LIKE ? ORDER BY id";
} // namespace sql

namespace {

using form::SearchBy;
/// The search-by list; the only place where a column name meets the search statement.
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
  SQLite::Statement q(conn, std::string(sql::searchHead).append(by.column) + sql::searchTail);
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

void bindLoaded(SQLite::Statement &q, int first, const LoadedAccount &loaded) {
  int i = first;
  for (const std::optional<std::string> *v :
       {&loaded.id, &loaded.code, &loaded.name, &loaded.type, &loaded.statementType})
    db::bindValue(q, i++, *v);
}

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
  if (loaded)
    bindLoaded(q, 5, *loaded);
  if (q.exec() > 0) {
    tx.commit();
    return Outcome::Updated;
  }
  return codeExists(conn, a.code) ? Outcome::Changed : Outcome::NoSuchCode;
}

enum class Removal { Removed, InUse, Gone, Changed };

/// Deletes the accounts with this code unless a ledger line carries it. The ledger is read in
/// the same write transaction as the delete, so no line can be posted in between. When `loaded`
/// is given, only while that row is still as loaded.
Removal removeAccount(const std::string &code, const std::optional<LoadedAccount> &loaded) {
  SQLite::Database conn = db::open();
  SQLite::Transaction tx(conn, SQLite::TransactionBehavior::IMMEDIATE);
  SQLite::Statement inUse(conn, sql::linesUseCode);
  inUse.bind(1, code);
  if (inUse.executeStep())
    return Removal::InUse;
  SQLite::Statement q(conn, loaded ? sql::deleteLoaded : sql::delete_);
  q.bind(1, code);
  if (loaded)
    bindLoaded(q, 2, *loaded);
  if (q.exec() > 0) {
    tx.commit();
    return Removal::Removed;
  }
  return codeExists(conn, code) ? Removal::Changed : Removal::Gone;
}

// --- screen -------------------------------------------------------------------------------

const QString kInvalidAcCode = QStringLiteral("Invalid A/c Code");

Account typedAccount(const QLineEdit *code, const QLineEdit *name, const QComboBox *type,
                     const QComboBox *statementType) {
  return {db::utf8(code->text()), db::utf8(name->text()), db::utf8(type->currentText()),
          db::utf8(statementType->currentText())};
}

} // namespace

chartacClass::chartacClass(QWidget *window) : QObject(window), window_(window) {
  frame::applyPopup(window);
  // The first field holds the focus, so the window itself need not be a Tab stop.
  window->setFocusPolicy(Qt::NoFocus);
  QVBoxLayout *layout = frame::popupColumn(window, 8);
  searchBar = form::SearchBar(QStringLiteral("Search Account"), kSearchBy, window);
  layout->addWidget(searchBar.box, 0, Qt::AlignHCenter);
  layout->addWidget(frame::titleBar(QStringLiteral("Chart of Account"), window));
  layout->addWidget(buildForm());
  buttons = form::EditButtons(window, 100);
  layout->addLayout(buttons.popupRow());
  layout->addWidget(buildGrid(), 1);
  setTabOrder();

  searchBar.connectTo(this);
  buttons.connectTo(this);
  connect(ChartacTable, &RecordGrid::rowChosen, this, &chartacClass::get_data);

  buttons.setMode(Mode::Adding);
  searchBar.var_searchby->setFocus();
  show();
}

QWidget *chartacClass::buildForm() {
  auto *panel = new QWidget(window_);
  auto *g = new QGridLayout(panel);
  g->setContentsMargins(0, 4, 0, 4);
  g->setHorizontalSpacing(12);
  g->setVerticalSpacing(8);
  var_code = form::entry(QStringLiteral("var_code"), panel);
  var_acname = form::entry(QStringLiteral("var_acname"), panel);
  var_actype = form::dropDown(QStringLiteral("var_actype"),
                              QStringList{form::kSelect} + kAccountTypes, panel);
  var_stmttype = form::dropDown(QStringLiteral("var_stmttype"),
                                QStringList{form::kSelect} + kStatementTypes, panel);
  g->addWidget(form::caption(QStringLiteral("A/c Code"), var_code, panel), 0, 0);
  g->addWidget(var_code, 0, 1);
  g->addWidget(form::caption(QStringLiteral("Name"), var_acname, panel), 0, 2);
  g->addWidget(var_acname, 0, 3);
  g->addWidget(form::caption(QStringLiteral("A/c Type"), var_actype, panel), 1, 0);
  g->addWidget(var_actype, 1, 1);
  g->addWidget(form::caption(QStringLiteral("Statement Type"), var_stmttype, panel), 1, 2);
  g->addWidget(var_stmttype, 1, 3);
  g->setColumnStretch(1, 1);
  g->setColumnStretch(3, 1);
  return panel;
}

QWidget *chartacClass::buildGrid() {
  ChartacTable =
      new RecordGrid(QStringLiteral("ChartacTable"),
                     {{QStringLiteral("id"), QStringLiteral("ID"), 50},
                      {QStringLiteral("ac_id"), QStringLiteral("A/c Code"), 100},
                      {QStringLiteral("ac_name"), QStringLiteral("Name"), 330},
                      {QStringLiteral("ac_type"), QStringLiteral("A/c Type"), 260},
                      {QStringLiteral("statement_type"), QStringLiteral("Statement Type"), 260}},
                     window_);
  ChartacTable->setAccessibleName(QStringLiteral("Chart of Account"));
  return ChartacTable;
}

void chartacClass::setTabOrder() {
  form::chainTabs({searchBar.var_searchby, searchBar.var_searchtxt, searchBar.btn_search, var_code,
                   var_acname, var_actype, var_stmttype, buttons.btn_add, buttons.btn_update,
                   buttons.btn_delete, buttons.btn_clear, ChartacTable});
}

bool chartacClass::formComplete() const {
  return !var_code->text().isEmpty() && var_actype->currentIndex() > 0 &&
         var_stmttype->currentIndex() > 0;
}

bool chartacClass::loadAll(RecordTable &rows) {
  return op::run(window_, [&] { readAccounts(rows); });
}

void chartacClass::show() {
  RecordTable rows;
  if (loadAll(rows))
    ChartacTable->records()->replace(std::move(rows));
}

void chartacClass::add() {
  if (!formComplete()) {
    dialogs::error(window_, dialogs::kAllFieldsRequired);
    return;
  }
  const Account a = typedAccount(var_code, var_acname, var_actype, var_stmttype);
  bool added = false;
  if (!op::run(window_, [&] { added = insertAccount(a); }))
    return;
  if (!added) {
    dialogs::error(window_, QStringLiteral("This A/c Code already assigned, try different code"));
    return;
  }
  dialogs::success(window_, QStringLiteral("Account Added Successfully"));
  show();
}

void chartacClass::update() {
  if (!formComplete()) {
    dialogs::error(window_, dialogs::kAllFieldsRequired);
    return;
  }
  // The account addressed is the code in the field now, whichever row was clicked.
  const Account a = typedAccount(var_code, var_acname, var_actype, var_stmttype);
  // The account the form loaded is written only if nobody changed it meanwhile. A code typed
  // over the loaded one addresses an account the form never showed, and is written as it is.
  std::optional<LoadedAccount> loaded;
  if (loaded_ && loaded_->code == a.code)
    loaded = loaded_;
  Outcome outcome = Outcome::Updated;
  if (!op::run(window_, [&] { outcome = updateAccount(a, loaded); }))
    return;
  if (outcome == Outcome::NoSuchCode) {
    dialogs::error(window_, QStringLiteral("Invalid Account Code"));
    return;
  }
  if (outcome == Outcome::Changed) { // the form keeps what was typed
    dialogs::error(
        window_, dialogs::changedElsewhere(dialogs::Refused::Update, dialogs::PickAgain::BySearch));
    return;
  }
  loaded_.reset();
  dialogs::success(window_, QStringLiteral("Account Updated Successfully"));
  show();
  buttons.setMode(Mode::Adding);
}

void chartacClass::delete_() {
  const std::string code = db::utf8(var_code->text());
  if (code.empty()) {
    dialogs::error(window_, QStringLiteral("A/c Code must be required"));
    return;
  }
  bool exists = false;
  if (!op::run(window_, [&] { exists = accountExists(code); }))
    return;
  if (!exists) {
    dialogs::error(window_, kInvalidAcCode);
    return;
  }
  if (!dialogs::confirm(window_, dialogs::kReallyDelete))
    return;
  // As Update: the account the form loaded goes only if nobody changed it meanwhile.
  std::optional<LoadedAccount> loaded;
  if (loaded_ && loaded_->code == code)
    loaded = loaded_;
  Removal result = Removal::Gone;
  if (!op::run(window_, [&] { result = removeAccount(code, loaded); }))
    return;
  switch (result) {
  case Removal::InUse:
    dialogs::error(window_, QStringLiteral("Gl transactions exited, can not delete"));
    return;
  case Removal::Gone: // deleted from another window while the question was open
    dialogs::error(window_, kInvalidAcCode);
    return;
  case Removal::Changed:
    dialogs::error(
        window_, dialogs::changedElsewhere(dialogs::Refused::Delete, dialogs::PickAgain::BySearch));
    return;
  case Removal::Removed: break;
  }
  dialogs::info(window_, dialogs::kDeleteTitle, QStringLiteral("Account Deleted Successfully"));
  clear();
}

void chartacClass::clear() {
  RecordTable rows;
  if (!loadAll(rows))
    return;
  var_code->clear();
  var_acname->clear();
  var_actype->setCurrentIndex(0);
  var_stmttype->setCurrentIndex(0);
  searchBar.reset();
  loaded_.reset();
  ChartacTable->records()->replace(std::move(rows));
  buttons.setMode(Mode::Adding);
}

void chartacClass::search() {
  const SearchBy *by = searchBar.validated(window_);
  if (!by)
    return;
  const QString text = searchBar.var_searchtxt->text();
  op::fillOrNone(window_, ChartacTable, [&](RowSink &rows) { findAccounts(*by, text, rows); });
}

void chartacClass::get_data(int row, const QStringList &texts) {
  if (texts.size() < 5)
    return;
  const RecordTable &table = ChartacTable->records()->table();
  const auto stored = [&](std::size_t col) {
    return table.value(static_cast<std::size_t>(row), col);
  };
  loaded_ = LoadedAccount{stored(0), stored(1), stored(2), stored(3), stored(4)};
  var_code->setText(texts[1]);
  var_acname->setText(texts[2]);
  form::choose(var_actype, texts[3]);
  form::choose(var_stmttype, texts[4]);
  buttons.setMode(Mode::Editing);
}
