#include "account.h"

#include "calculator.h"
#include "db.h"
#include "dialogs.h"
#include "form.h"
#include "frame.h"
#include "grid.h"
#include "numbers.h"
#include "op.h"
#include "picker.h"
#include "style.h"
#include "totals.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>
#include <vector>

namespace sql {
constexpr const char *insertLine =
    "INSERT INTO gl_tran (ac_id, ac_name, year, month, day, date, jr_no, amount, description)"
    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char *masterName =
    "SELECT ac_name FROM chartac WHERE ac_id = ? ORDER BY id LIMIT 1";
// Only while the line holds what the list showed: IS compares NULL with NULL, and texts
// byte for byte.
constexpr const char *updateLine =
    "UPDATE gl_tran SET ac_id = ?, ac_name = ?, year = ?, month = ?, day = ?, date = ?,"
    " jr_no = ?, amount = ?, description = ? WHERE id = ? AND date IS ? AND jr_no IS ?"
    " AND ac_id IS ? AND ac_name IS ? AND description IS ? AND amount IS ?";
constexpr const char *lineExists = "SELECT EXISTS (SELECT 1 FROM gl_tran WHERE id = ?)";
// Guarded as the update is: only the line as the list showed it.
constexpr const char *deleteLine =
    "DELETE FROM gl_tran WHERE id = ? AND date IS ? AND jr_no IS ? AND ac_id IS ?"
    " AND ac_name IS ? AND description IS ? AND amount IS ?";
// The widest ID the file holds: one step down the key.
constexpr const char *largestId = "SELECT max(id) FROM gl_tran";
// The date index serves the newest dates in order, and holds the id: only the ids of the last
// date reached are sorted, however many lines a date holds, and only the lines listed are read.
constexpr const char *latestIds = "SELECT id FROM gl_tran ORDER BY date DESC, id DESC LIMIT ?";
constexpr const char *lineById =
    "SELECT id, date, jr_no, ac_id, ac_name, description, amount FROM gl_tran WHERE id = ?";
constexpr const char *linesOfDate =
    "SELECT id, date, jr_no, ac_id, ac_name, description, amount FROM gl_tran"
    " WHERE date = ? ORDER BY id DESC LIMIT ?";
// A ledger holds few dates beside its lines, so the date filter tries its pattern once per
// distinct date, stepping through the date index (d), and fetches the lines of the dates that
// match. When those are a large part of the ledger, one pass over the table is cheaper.
constexpr const char *countLinesOfMatchingDates =
    "WITH RECURSIVE d(date) AS (SELECT min(date) FROM gl_tran UNION ALL"
    " SELECT (SELECT min(date) FROM gl_tran WHERE date > d.date) FROM d WHERE d.date IS NOT NULL)"
    " SELECT count(*) FROM gl_tran WHERE date IN (SELECT date FROM d WHERE date LIKE ?)";
constexpr const char *linesOfMatchingDates =
    "WITH RECURSIVE d(date) AS (SELECT min(date) FROM gl_tran UNION ALL"
    " SELECT (SELECT min(date) FROM gl_tran WHERE date > d.date) FROM d WHERE d.date IS NOT NULL)"
    " SELECT id, date, jr_no, ac_id, ac_name, description, amount FROM gl_tran"
    " WHERE date IN (SELECT date FROM d WHERE date LIKE ?) ORDER BY id";
// Stepping through the dates needs the date index; a file made before it is scanned once.
constexpr const char *hasDateIndex =
    "SELECT EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'index' AND tbl_name = 'gl_tran'"
    " AND name = 'gl_tran_date_amount')";
constexpr const char *linesMatchingDate =
    "SELECT id, date, jr_no, ac_id, ac_name, description, amount FROM gl_tran"
    " WHERE date LIKE ? ORDER BY id";
// Both read the (date, amount) index alone, and sum the amount texts exactly.
constexpr const char *balance =
    "SELECT EXISTS (SELECT 1 FROM gl_tran), decimal_sum(amount, id) FROM gl_tran";
constexpr const char *dateSums =
    "SELECT date, decimal_sum(amount, id) FROM gl_tran GROUP BY date ORDER BY date";
// From the totals, every date folded into one row in the query (the number of dates grows with
// the years kept); the lines of a date whose amounts the totals do not all hold are summed from
// gl_tran, through the date index.
const std::string dateTotals = std::string("SELECT ") + totals::kFolded + " FROM gl_totals_date";
constexpr const char *inexactDatesSum =
    "SELECT decimal_sum(amount, id) FROM (SELECT amount, id FROM gl_tran WHERE date IN (SELECT date"
    " FROM gl_totals_date WHERE dated AND (odd > 0 OR typeof(cents) <> 'integer'))"
    " UNION ALL SELECT amount, id FROM gl_tran WHERE date IS NULL AND EXISTS (SELECT 1"
    " FROM gl_totals_date WHERE NOT dated AND (odd > 0 OR typeof(cents) <> 'integer')))";
constexpr const char *dateSumsFromTotals =
    "SELECT CASE WHEN dated THEN date END, lines, cents, odd,"
    " CASE WHEN odd > 0 OR typeof(cents) <> 'integer' THEN (CASE WHEN dated"
    " THEN (SELECT decimal_sum(amount, id) FROM gl_tran WHERE gl_tran.date = t.date)"
    " ELSE (SELECT decimal_sum(amount, id) FROM gl_tran WHERE gl_tran.date IS NULL) END) END"
    " FROM gl_totals_date AS t ORDER BY dated, date";
} // namespace sql

namespace journal {

namespace {

void bindLine(SQLite::Statement &q, const Line &line) {
  q.bind(1, line.acId);
  q.bind(2, line.acName);
  q.bind(3, line.year);
  q.bind(4, line.month);
  q.bind(5, line.day);
  q.bind(6, line.date());
  q.bind(7, line.jrNo);
  q.bind(8, line.amount);
  q.bind(9, line.description);
}

void insert(SQLite::Statement &q, const Line &line) {
  bindLine(q, line);
  q.exec();
  q.reset();
}

} // namespace

long long postLine(const Line &line) {
  SQLite::Database conn = db::open();
  SQLite::Statement q(conn, sql::insertLine);
  insert(q, line);
  return conn.getLastInsertRowid();
}

PairResult postPair(const Line &line, double amount, const std::string &masterCode) {
  SQLite::Database conn = db::open();
  // The write lock comes first: a transaction that has read cannot wait for another
  // program's write to end, and would fail at once instead of after the busy timeout.
  SQLite::Transaction tx(conn, SQLite::TransactionBehavior::IMMEDIATE);
  std::string masterName;
  {
    SQLite::Statement q(conn, sql::masterName);
    q.bind(1, masterCode);
    if (!q.executeStep())
      return PairResult::MasterMissing;
    if (!q.getColumn(0).isNull())
      masterName = q.getColumn(0).getString();
  }
  const double a = numbers::roundAmount(amount);
  if (a == 0)
    return PairResult::ZeroAmount;

  Line accountLine = line;
  accountLine.amount = numbers::numberText(a);
  accountLine.description = line.description + ' ' + masterName;
  Line masterLine = line;
  masterLine.acId = masterCode;
  masterLine.acName = masterName;
  masterLine.amount = numbers::numberText(-a);
  masterLine.description = line.description + ' ' + line.acName;

  // The debit side goes first, so it always holds the smaller id of the pair. One statement for
  // both: preparing it also compiles the totals' trigger.
  SQLite::Statement q(conn, sql::insertLine);
  if (a > 0) {
    insert(q, accountLine);
    insert(q, masterLine);
  } else {
    insert(q, masterLine);
    insert(q, accountLine);
  }
  tx.commit();
  return PairResult::Posted;
}

namespace {

void bindShown(SQLite::Statement &q, int first, const ShownLine &shown) {
  int i = first;
  for (const std::optional<std::string> *v :
       {&shown.date, &shown.jrNo, &shown.acId, &shown.acName, &shown.description, &shown.amount})
    db::bindValue(q, i++, *v);
}

/// Why a guarded write of line `id` touched nothing, asked in the write's own transaction.
UpdateResult whyUntouched(SQLite::Database &conn, long long id) {
  SQLite::Statement exists(conn, sql::lineExists);
  exists.bind(1, static_cast<int64_t>(id));
  exists.executeStep();
  return exists.getColumn(0).getInt() ? UpdateResult::Changed : UpdateResult::Gone;
}

} // namespace

UpdateResult updateLine(long long id, const Line &line, const ShownLine &shown) {
  SQLite::Database conn = db::open();
  SQLite::Transaction tx(conn, SQLite::TransactionBehavior::IMMEDIATE);
  SQLite::Statement q(conn, sql::updateLine);
  bindLine(q, line);
  q.bind(10, static_cast<int64_t>(id));
  bindShown(q, 11, shown);
  if (q.exec() > 0) {
    tx.commit();
    return UpdateResult::Updated;
  }
  return whyUntouched(conn, id);
}

UpdateResult deleteLine(long long id, const ShownLine &shown) {
  SQLite::Database conn = db::open();
  SQLite::Transaction tx(conn, SQLite::TransactionBehavior::IMMEDIATE);
  SQLite::Statement q(conn, sql::deleteLine);
  q.bind(1, static_cast<int64_t>(id));
  bindShown(q, 2, shown);
  if (q.exec() > 0) {
    tx.commit();
    return UpdateResult::Updated;
  }
  return whyUntouched(conn, id);
}

namespace {

/// The largest line id in the ledger, nullopt when it holds none: the widest ID there is.
std::optional<long long> largestIdOn(SQLite::Database &conn) {
  SQLite::Statement q(conn, sql::largestId);
  q.executeStep();
  if (q.getColumn(0).isNull())
    return std::nullopt;
  return q.getColumn(0).getInt64();
}

void latestLinesOn(SQLite::Database &conn, RowSink &sink) {
  // One snapshot for the ids and their lines.
  SQLite::Transaction snapshot(conn);
  std::vector<long long> ids;
  ids.reserve(kListLimit);
  {
    SQLite::Statement q(conn, sql::latestIds);
    q.bind(1, kListLimit);
    while (q.executeStep())
      ids.push_back(q.getColumn(0).getInt64());
  }
  SQLite::Statement line(conn, sql::lineById);
  for (const long long id : ids) {
    line.bind(1, static_cast<int64_t>(id));
    db::copyRows(line, sink);
    line.reset();
  }
  snapshot.commit();
}

void linesOfDateOn(SQLite::Database &conn, const QString &date, RowSink &sink) {
  SQLite::Statement q(conn, sql::linesOfDate);
  q.bind(1, db::utf8(date));
  q.bind(2, kListLimit);
  db::copyRows(q, sink);
}

void linesMatchingDateOn(SQLite::Database &conn, const QString &text, RowSink &sink) {
  const std::string pattern = db::containsPattern(text);
  if (conn.execAndGet(sql::hasDateIndex).getInt() == 0) {
    SQLite::Statement q(conn, sql::linesMatchingDate);
    q.bind(1, pattern);
    db::copyRows(q, sink);
    return;
  }
  SQLite::Statement count(conn, sql::countLinesOfMatchingDates);
  count.bind(1, pattern);
  count.executeStep();
  const long long matching = count.getColumn(0).getInt64();
  if (matching == 0)
    return;
  SQLite::Statement q(conn, matching <= kNarrowFilterLines ? sql::linesOfMatchingDates
                                                           : sql::linesMatchingDate);
  q.bind(1, pattern);
  db::copyRows(q, sink);
}

} // namespace

QString listKey(const QString &year, const QString &month, const QString &day) {
  return year + month + day;
}

void latestLines(RowSink &sink) {
  SQLite::Database conn = db::open();
  latestLinesOn(conn, sink);
}

void linesOfDate(const QString &date, RowSink &sink) {
  SQLite::Database conn = db::open();
  linesOfDateOn(conn, date, sink);
}

std::optional<long long> linesMatchingDate(const QString &text, RowSink &sink) {
  SQLite::Database conn = db::open();
  linesMatchingDateOn(conn, text, sink);
  return largestIdOn(conn);
}

std::optional<long long> transactionList(const QString &key, RowSink &sink) {
  SQLite::Database conn = db::open();
  if (key == kNoDateKey)
    latestLinesOn(conn, sink);
  else
    linesOfDateOn(conn, key, sink);
  return largestIdOn(conn);
}

std::optional<numbers::Decimal> balance() {
  SQLite::Database conn = db::open();
  if (totals::present(conn)) {
    // One snapshot for the totals and the lines they leave to be summed.
    SQLite::Transaction snapshot(conn);
    SQLite::Statement q(conn, sql::dateTotals);
    q.executeStep();
    totals::Sum all;
    all.addFolded(q, 0);
    if (all.lines == 0)
      return std::nullopt;
    numbers::Decimal exact = all.sum;
    if (!all.exact) {
      SQLite::Statement lines(conn, sql::inexactDatesSum);
      lines.executeStep();
      exact += db::decimal(lines, 0).value_or(numbers::Decimal());
    }
    snapshot.commit();
    return db::exactSum(exact);
  }
  SQLite::Statement q(conn, sql::balance);
  q.executeStep();
  if (q.getColumn(0).getInt64() == 0)
    return std::nullopt;
  // Lines without an amount count as nothing.
  return db::exactSum(db::decimal(q, 1).value_or(numbers::Decimal()));
}

QString balanceCaption(const std::optional<numbers::Decimal> &total) {
  const QString amount =
      total ? QString::fromStdString(total->roundedAmount().text()) : QStringLiteral("0");
  return QStringLiteral("Balance: [") + amount + QLatin1Char(']');
}

bool unbalancedDates(RowSink &sink) {
  SQLite::Database conn = db::open();
  const bool fromTotals = totals::present(conn);
  SQLite::Statement q(conn, fromTotals ? sql::dateSumsFromTotals : sql::dateSums);
  bool anyLine = false;
  while (q.executeStep()) {
    numbers::Decimal sum;
    if (fromTotals) {
      totals::Sum date;
      date.add(q, 1);
      if (date.lines == 0)
        continue; // a date whose lines were all deleted
      sum = date.exact ? date.sum : db::decimal(q, 4).value_or(numbers::Decimal());
    } else {
      sum = db::decimal(q, 1).value_or(numbers::Decimal());
    }
    anyLine = true;
    sum = db::exactSum(sum).roundedHalfAway(0);
    if (sum.sign() == 0)
      continue;
    const std::string text = sum.text(); // a whole number keeps one decimal: "-20.0"
    sink.addRow({db::column(q, 0), Cell(text)});
  }
  return anyLine;
}

std::optional<std::string> masterCode(const QString &choice) {
  const qsizetype bar = choice.indexOf(QLatin1Char('|'));
  if (bar < 0)
    return std::nullopt;
  return db::utf8(choice.mid(bar + 1).trimmed());
}

QStringList masterChoices() {
  return {form::kSelect, QStringLiteral("Cash on Hand|1100"), QStringLiteral("Cash at Bank | 1200"),
          QStringLiteral("Sales Daybook | 4000"), QStringLiteral("Purchase Daybook | 5000")};
}

} // namespace journal

namespace {

const QString kYearDigits = QStringLiteral("Year must be 4 digit");
const QString kAmountNumber = QStringLiteral("Amount must be number");
const QString kAmountRange = QStringLiteral(
    "Amount must have at most 15 significant digits and be at most 1,000,000,000,000,000");
const QString kMasterMissing = QStringLiteral("Master Account not found");
const QString kZeroPair = QStringLiteral("Amount must not be zero when a Master Account is chosen");
const QString kLineGone = QStringLiteral("The selected transaction no longer exists");
const QString kAdded = QStringLiteral("Transaction Added Successfully");
const QString kUpdated = QStringLiteral("Transaction Updated Successfully");
const QString kDeleted = QStringLiteral("Transaction Deleted Successfully");

// The list's key columns, sized for the widest key.
constexpr int kIdColumn = 0;
constexpr int kJrNoColumn = 2;

QFrame *panel(QWidget *parent) {
  auto *p = new QFrame(parent);
  p->setObjectName(QStringLiteral("journalPanel"));
  p->setStyleSheet(QStringLiteral("#journalPanel { border: 1px solid #b8c2cc; }"));
  return p;
}

} // namespace

accountClass::accountClass(QWidget *window)
    : QObject(window), window_(window),
      frame_(new frame::FullSizeFrame(window, frame::kProductTitle, frame::ClockForm::A,
                                      frame::Footer::TwoLines)) {
  auto *body = new QHBoxLayout(frame_->body());
  body->setContentsMargins(8, 8, 8, 8);
  body->setSpacing(8);
  body->addWidget(buildAccountsPanel(frame_->body()));
  auto *centre = new QWidget(frame_->body());
  auto *cl = new QVBoxLayout(centre);
  cl->setContentsMargins(0, 0, 0, 0);
  cl->setSpacing(6);
  cl->addWidget(buildJournalPanel(centre));
  cl->addWidget(buildTransactionList(centre), 1);
  body->addWidget(centre, 1);
  body->addWidget(buildRightPanel(frame_->body()));
  setTabOrder();

  buttons.connectTo(this);
  connect(btn_filter, &QPushButton::clicked, this, &accountClass::filter);
  connect(var_filter, &QLineEdit::returnPressed, this, &accountClass::filter);
  connect(btn_showall, &QPushButton::clicked, this, &accountClass::showall);
  connect(btn_checkunbalance, &QPushButton::clicked, this, &accountClass::checkunbalance);
  connect(picker->grid, &RecordGrid::rowChosen, this, &accountClass::get_data);
  connect(TransactionTable, &RecordGrid::rowChosen, this, &accountClass::get_data_transaction);
  connect(UnbalanceTable, &RecordGrid::rowChosen, this, &accountClass::get_data_checkunbalance);

  buttons.setMode(Mode::Adding);
  var_masterac->setFocus();
  show();
  showTransaction();
  showbalance();
  update_date_time();
}

QWidget *accountClass::buildAccountsPanel(QWidget *parent) {
  QFrame *p = panel(parent);
  p->setFixedWidth(300);
  picker = new AccountPicker(QStringLiteral("AccountTable"), window_, p);
  auto *v = new QVBoxLayout(p);
  v->setContentsMargins(0, 0, 0, 4);
  v->setSpacing(6);
  v->addWidget(picker->title);
  auto *inner = new QVBoxLayout;
  inner->setContentsMargins(4, 0, 4, 0);
  inner->setSpacing(6);
  inner->addWidget(picker->heading);
  auto *row = new QHBoxLayout;
  row->addWidget(picker->caption);
  row->addWidget(picker->var_search, 1);
  inner->addLayout(row);
  auto *searchButtons = new QHBoxLayout;
  searchButtons->addWidget(picker->btn_search);
  searchButtons->addWidget(picker->btn_show);
  inner->addLayout(searchButtons);
  inner->addWidget(picker->grid, 1);
  v->addLayout(inner, 1);
  return p;
}

QWidget *accountClass::buildJournalPanel(QWidget *parent) {
  QFrame *p = panel(parent);
  auto *v = new QVBoxLayout(p);
  v->setContentsMargins(0, 0, 0, 8);
  v->setSpacing(8);
  v->addWidget(frame::titleBar(QStringLiteral("Journal Entry"), p));

  var_masterac = form::dropDown(QStringLiteral("var_masterac"), journal::masterChoices(), p);
  var_year = form::entry(QStringLiteral("var_year"), p);
  var_month = form::dropDown(QStringLiteral("var_month"), form::monthChoices(), p);
  var_day = form::dropDown(QStringLiteral("var_day"), form::dayChoices(), p);
  var_ac_code = form::entry(QStringLiteral("var_ac_code"), p);
  var_ac_name = form::entry(QStringLiteral("var_ac_name"), p);
  var_jrno = form::entry(QStringLiteral("var_jrno"), p);
  var_desc = form::entry(QStringLiteral("var_desc"), p);
  var_amount = form::entry(QStringLiteral("var_amount"), p);

  struct Field {
    const char *caption;
    QWidget *field;
    int stretch;
  };
  auto addRow = [&](std::initializer_list<Field> fields) {
    auto *row = new QHBoxLayout;
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(6);
    for (const Field &f : fields) {
      row->addWidget(form::caption(QString::fromUtf8(f.caption), f.field, p));
      row->addWidget(f.field, f.stretch);
      row->addSpacing(10);
    }
    row->addStretch(0);
    v->addLayout(row);
  };
  addRow({{"Master Account", var_masterac, 0}});
  var_masterac->setMinimumWidth(220);
  addRow({{"Year", var_year, 1}, {"Month", var_month, 1}, {"Day", var_day, 1}});
  addRow({{"A/c Code", var_ac_code, 1}, {"Name", var_ac_name, 2}, {"Journal No", var_jrno, 1}});
  addRow({{"Description", var_desc, 3}, {"Amount | use minus - for credit", var_amount, 1}});

  buttons = form::EditButtons(p, 110);
  auto *row = new QHBoxLayout;
  row->setContentsMargins(10, 0, 10, 0);
  for (QPushButton *b : buttons.all())
    row->addWidget(b);
  row->addStretch(1);
  v->addLayout(row);
  return p;
}

QWidget *accountClass::buildTransactionList(QWidget *parent) {
  auto *w = new QWidget(parent);
  auto *v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(4);
  lbl_balance = new QLabel(QStringLiteral("Balance: [0]"), w);
  lbl_balance->setObjectName(QStringLiteral("lbl_balance"));
  lbl_balance->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 12pt; color: %1;")
                                 .arg(QLatin1String(style::kAccent)));
  v->addWidget(lbl_balance);
  TransactionTable =
      new RecordGrid(QStringLiteral("TransactionTable"),
                     {{QStringLiteral("id"), QStringLiteral("ID"), 55},
                      {QStringLiteral("date"), QStringLiteral("Date"), 75},
                      {QStringLiteral("jr_no"), QStringLiteral("Jr No"), 60},
                      {QStringLiteral("ac_id"), QStringLiteral("A/c Code"), 70},
                      {QStringLiteral("ac_name"), QStringLiteral("A/c Name"), 140},
                      {QStringLiteral("description"), QStringLiteral("Description"), 255},
                      {QStringLiteral("amount"), QStringLiteral("Amount"), 95}},
                     w);
  TransactionTable->setAccessibleName(QStringLiteral("Transactions"));
  v->addWidget(TransactionTable, 1);
  return w;
}

QWidget *accountClass::buildRightPanel(QWidget *parent) {
  auto *w = new QWidget(parent);
  w->setFixedWidth(240);
  auto *v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(6);
  calculator = new CalculatorPad(CalculatorPad::Size::Standard, w);
  v->addWidget(calculator, 0, Qt::AlignHCenter);

  v->addWidget(frame::greenCaption(QStringLiteral("Filter Transaction | By Date"), w));
  var_filter = form::entry(QStringLiteral("var_filter"), w);
  auto *row = new QHBoxLayout;
  row->addWidget(form::caption(QStringLiteral("Date"), var_filter, w));
  row->addWidget(var_filter, 1);
  v->addLayout(row);
  btn_filter = form::button(QStringLiteral("btn_filter"), QStringLiteral("Filter"), w);
  btn_showall = form::button(QStringLiteral("btn_showall"), QStringLiteral("Show All"), w);
  auto *filterButtons = new QHBoxLayout;
  filterButtons->addWidget(btn_filter);
  filterButtons->addWidget(btn_showall);
  v->addLayout(filterButtons);

  btn_checkunbalance = form::button(QStringLiteral("btn_checkunbalance"),
                                    QStringLiteral("Checking unBalance Journal"), w);
  v->addWidget(btn_checkunbalance);
  UnbalanceTable = new RecordGrid(QStringLiteral("UnbalanceTable"),
                                  {{QStringLiteral("date"), QStringLiteral("Date"), 105},
                                   {QStringLiteral("amount"), QStringLiteral("Amount"), 105}},
                                  w);
  UnbalanceTable->setAccessibleName(QStringLiteral("Unbalanced dates"));
  v->addWidget(UnbalanceTable, 1);
  return w;
}

void accountClass::setTabOrder() {
  // The journal form first (it has the focus on opening), then the other fields and buttons
  // in screen order, then the grids, then Logout.
  form::chainTabs({var_masterac,
                   var_year,
                   var_month,
                   var_day,
                   var_ac_code,
                   var_ac_name,
                   var_jrno,
                   var_desc,
                   var_amount,
                   buttons.btn_add,
                   buttons.btn_update,
                   buttons.btn_delete,
                   buttons.btn_clear,
                   picker->var_search,
                   picker->btn_search,
                   picker->btn_show,
                   calculator->display(),
                   var_filter,
                   btn_filter,
                   btn_showall,
                   btn_checkunbalance,
                   picker->grid,
                   TransactionTable,
                   UnbalanceTable,
                   frame_->logoutButton()});
}

bool accountClass::is_integer_length_4(const QString &text) {
  return numbers::isYear(db::utf8(text));
}

bool accountClass::is_valid_float(const QString &text) {
  return numbers::readAmount(db::utf8(text)).has_value();
}

bool accountClass::validate() {
  if (var_year->text().isEmpty() || var_ac_code->text().isEmpty() || var_desc->text().isEmpty() ||
      var_amount->text().isEmpty() || var_month->currentText() == form::kSelect ||
      var_day->currentText() == form::kSelect) {
    dialogs::error(window_, dialogs::kAllFieldsRequired);
    return false;
  }
  if (!is_integer_length_4(var_year->text())) {
    dialogs::error(window_, kYearDigits);
    return false;
  }
  if (!is_valid_float(var_amount->text())) {
    // A number the ledger cannot hold to the cent is still a number: say what the limit is.
    const bool tooLarge =
        numbers::amountFault(db::utf8(var_amount->text())) == numbers::AmountFault::OutOfRange;
    dialogs::error(window_, tooLarge ? kAmountRange : kAmountNumber);
    return false;
  }
  return true;
}

journal::Line accountClass::formLine() const {
  journal::Line line;
  line.acId = db::utf8(var_ac_code->text());
  line.acName = db::utf8(var_ac_name->text());
  line.year = db::utf8(var_year->text());
  line.month = db::utf8(var_month->currentText());
  line.day = db::utf8(var_day->currentText());
  line.jrNo = db::utf8(var_jrno->text());
  line.amount = numbers::amountText(numbers::readAmount(db::utf8(var_amount->text())).value());
  line.description = db::utf8(var_desc->text());
  return line;
}

void accountClass::add() {
  if (!validate())
    return;
  const journal::Line line = formLine();
  const double amount = numbers::readAmount(db::utf8(var_amount->text())).value();
  const std::optional<std::string> master = journal::masterCode(var_masterac->currentText());
  journal::PairResult result = journal::PairResult::Posted;
  if (!op::run(window_, [&] {
        if (master)
          result = journal::postPair(line, amount, *master);
        else
          journal::postLine(line);
      }))
    return;
  if (result == journal::PairResult::MasterMissing) {
    dialogs::error(window_, kMasterMissing);
    return;
  }
  if (result == journal::PairResult::ZeroAmount) {
    dialogs::error(window_, kZeroPair);
    return;
  }
  // The other side of a single line is prepared, so that the next Save with only the
  // account changed balances the entry.
  if (!master)
    var_amount->setText(QString::fromStdString(numbers::amountText(-numbers::roundAmount(amount))));
  dialogs::success(window_, kAdded);
  showTransaction();
  showbalance();
}

void accountClass::update() {
  if (!selected_)
    return;
  if (!validate())
    return;
  const journal::Line line = formLine();
  const long long id = *selected_;
  journal::UpdateResult result = journal::UpdateResult::Updated;
  if (!op::run(window_, [&] { result = journal::updateLine(id, line, selectedShown_); }))
    return;
  // Refused: the form keeps what was typed, so the correction can be made again.
  if (result == journal::UpdateResult::Gone) {
    lineGone();
    return;
  }
  if (result == journal::UpdateResult::Changed) {
    dialogs::error(window_, dialogs::kChangedElsewhere);
    return;
  }
  dialogs::success(window_, kUpdated);
  clear();
  showTransaction();
  if (!var_filter->text().isEmpty())
    filter();
  showbalance();
}

void accountClass::delete_() {
  if (!selected_)
    return;
  if (!dialogs::confirm(window_, dialogs::kReallyDelete))
    return;
  const long long id = *selected_;
  journal::UpdateResult result = journal::UpdateResult::Updated;
  if (!op::run(window_, [&] { result = journal::deleteLine(id, selectedShown_); }))
    return;
  if (result == journal::UpdateResult::Gone) {
    lineGone();
    return;
  }
  if (result == journal::UpdateResult::Changed) { // corrected elsewhere: the correction stays
    dialogs::error(window_, dialogs::changedElsewhere(dialogs::Refused::Delete,
                                                      dialogs::PickAgain::FromTheList));
    return;
  }
  dialogs::info(window_, dialogs::kDeleteTitle, kDeleted);
  clear();
  showTransaction();
  showbalance();
}

void accountClass::lineGone() {
  dialogs::error(window_, kLineGone);
  // Nothing is left to update or delete; the form keeps what was typed, to be saved anew.
  selected_.reset();
  buttons.setMode(Mode::Adding);
  showTransaction();
  showbalance();
}

void accountClass::clear() {
  var_year->clear();
  var_ac_code->clear();
  var_ac_name->clear();
  var_amount->clear();
  var_desc->clear();
  var_month->setCurrentIndex(0);
  var_day->setCurrentIndex(0);
  selected_.reset();
  buttons.setMode(Mode::Adding);
}

void accountClass::get_data_transaction(int row, const QStringList &texts) {
  bool ok = false;
  const long long id = texts.value(0).toLongLong(&ok);
  if (!ok)
    return;
  selected_ = id;
  // What Update requires to be still stored: the row's exact texts, NULL kept apart from the
  // empty text (which the form cannot show).
  const RecordTable &table = TransactionTable->records()->table();
  const auto shown = [&](std::size_t col) {
    return table.value(static_cast<std::size_t>(row), col);
  };
  selectedShown_ = {shown(1), shown(2), shown(3), shown(4), shown(5), shown(6)};
  const QString date = texts.value(1);
  var_year->setText(date.mid(0, 4));
  form::choose(var_month, date.mid(4, 2));
  form::choose(var_day, date.mid(6, 2));
  var_jrno->setText(texts.value(2));
  var_ac_code->setText(texts.value(3));
  var_ac_name->setText(texts.value(4));
  var_desc->setText(texts.value(5));
  var_amount->setText(texts.value(6));
  buttons.setMode(Mode::Editing);
}

void accountClass::show() { picker->show(); }

void accountClass::search() { picker->search(); }

void accountClass::get_data(int, const QStringList &texts) {
  var_ac_code->setText(texts.value(1));
  var_ac_name->setText(texts.value(2));
}

void accountClass::showTransaction() {
  const QString key =
      journal::listKey(var_year->text(), var_month->currentText(), var_day->currentText());
  RecordTable rows;
  std::optional<long long> widest;
  if (!op::run(window_, [&] { widest = journal::transactionList(key, rows); }))
    return;
  TransactionTable->records()->replace(std::move(rows));
  fitKeyColumns(widest);
}

void accountClass::fitKeyColumns(std::optional<long long> widestId) {
  TransactionTable->fitColumn(kIdColumn, widestId ? QString::number(*widestId) : QString());
  TransactionTable->fitColumn(kJrNoColumn);
}

void accountClass::showall() {
  var_filter->clear();
  showTransaction();
}

void accountClass::filter() {
  const QString text = var_filter->text();
  if (text.isEmpty()) {
    dialogs::error(window_, dialogs::kFilterRequired);
    return;
  }
  std::optional<long long> widest;
  if (!op::fillOrNone(window_, TransactionTable,
                      [&](RowSink &rows) { widest = journal::linesMatchingDate(text, rows); }))
    return;
  fitKeyColumns(widest);
  showbalance();
}

void accountClass::showbalance() {
  std::optional<numbers::Decimal> total;
  if (op::run(window_, [&] { total = journal::balance(); }))
    lbl_balance->setText(journal::balanceCaption(total));
}

void accountClass::checkunbalance() {
  RecordTable rows;
  bool anyLine = false;
  if (!op::run(window_, [&] { anyLine = journal::unbalancedDates(rows); }))
    return;
  if (!anyLine) {
    dialogs::info(window_, dialogs::kInfoTitle, dialogs::kNoRecord);
    return;
  }
  UnbalanceTable->records()->replace(std::move(rows));
}

void accountClass::get_data_checkunbalance(int, const QStringList &texts) {
  var_filter->setText(texts.value(0));
}

void accountClass::update_date_time() { frame_->update_date_time(); }

void accountClass::logout() { frame_->logout(); }
