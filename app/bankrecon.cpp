#include "bankrecon.h"

#include "bankimport.h"
#include "calculator.h"
#include "db.h"
#include "dialogs.h"
#include "form.h"
#include "frame.h"
#include "grid.h"
#include "numbers.h"
#include "op.h"
#include "report.h"
#include "safefile.h"
#include "totals.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <iterator>
#include <stdexcept>

namespace sql {
// Earlier lines still waiting to clear, then the whole month: each a range of the (ac_id, date)
// index. The last column tells the lines still waiting to clear from the cleared ones.
constexpr const char *earlierUncleared =
    "SELECT id, date, description, amount, txt1, 1 FROM gl_tran"
    " WHERE ac_id = ? AND date < ? AND txt1 IS NOT 'x' ORDER BY id";
constexpr const char *monthLines =
    "SELECT id, date, description, amount, txt1, txt1 IS NOT 'x' FROM gl_tran"
    " WHERE ac_id = ? AND date >= ? AND date <= ? ORDER BY id";
constexpr const char *accountName =
    "SELECT ac_name FROM chartac WHERE ac_id = ? ORDER BY id LIMIT 1";
constexpr const char *bookBalance =
    "SELECT decimal_sum(amount, id) FROM gl_tran WHERE ac_id = ? AND date <= ?";
constexpr const char *outstanding = "SELECT id, date, description, amount FROM gl_tran"
                                    " WHERE ac_id = ? AND date <= ? AND txt1 IS NOT 'x'"
                                    " ORDER BY id";
// A double-click sets the opposite of what the grid showed, and only while the line still
// holds that: ticked ("x") or not (anything else, NULL included).
constexpr const char *tick = "UPDATE gl_tran SET txt1 = 'x' WHERE id = ? AND txt1 IS NOT 'x'";
constexpr const char *untick = "UPDATE gl_tran SET txt1 = '' WHERE id = ? AND txt1 IS 'x'";
constexpr const char *lineExists = "SELECT EXISTS (SELECT 1 FROM gl_tran WHERE id = ?)";
} // namespace sql

namespace bankrecon {

namespace {
/// The grid's columns: id, date, description, amount and, last, the tick.
constexpr std::size_t kTickColumnCount = 5;

std::string text(SQLite::Statement &q, int i) {
  const Cell c = db::column(q, i);
  return c ? std::string(*c) : std::string();
}

/// Writes the five grid columns of each row into `sink`, and the rows still waiting to clear
/// into `outstanding` when given.
void copyGroup(SQLite::Statement &q, RowSink &sink, std::vector<OutstandingLine> *outstanding) {
  std::array<Cell, 5> cells;
  while (q.executeStep()) {
    for (std::size_t i = 0; i < cells.size(); ++i)
      cells[i] = db::column(q, static_cast<int>(i));
    sink.addRow(std::span<const Cell>(cells));
    if (outstanding && q.getColumn(5).getInt() != 0)
      outstanding->push_back({q.getColumn(0).getInt64(), text(q, 1), text(q, 2), text(q, 3)});
  }
}
} // namespace

void bankLines(std::string_view acId, std::string_view start, std::string_view end, RowSink &sink,
               std::vector<OutstandingLine> *outstanding) {
  SQLite::Database conn = db::open();
  std::vector<OutstandingLine> earlierLines, monthUncleared;
  SQLite::Statement earlier(conn, sql::earlierUncleared);
  earlier.bind(1, std::string(acId));
  earlier.bind(2, std::string(start));
  copyGroup(earlier, sink, outstanding ? &earlierLines : nullptr);
  SQLite::Statement month(conn, sql::monthLines);
  month.bind(1, std::string(acId));
  month.bind(2, std::string(start));
  month.bind(3, std::string(end));
  copyGroup(month, sink, outstanding ? &monthUncleared : nullptr);
  if (!outstanding)
    return;
  // A line posted late may carry an earlier date than lines of the month with lower ids.
  outstanding->reserve(outstanding->size() + earlierLines.size() + monthUncleared.size());
  std::merge(std::make_move_iterator(earlierLines.begin()),
             std::make_move_iterator(earlierLines.end()),
             std::make_move_iterator(monthUncleared.begin()),
             std::make_move_iterator(monthUncleared.end()), std::back_inserter(*outstanding),
             [](const OutstandingLine &a, const OutstandingLine &b) { return a.id < b.id; });
}

std::optional<std::string> accountName(std::string_view acId) {
  SQLite::Database conn = db::open();
  SQLite::Statement q(conn, sql::accountName);
  q.bind(1, std::string(acId));
  if (!q.executeStep())
    return std::nullopt;
  return text(q, 0);
}

numbers::Decimal bookBalance(std::string_view acId, std::string_view end) {
  SQLite::Database conn = db::open();
  const std::optional<totals::Sum> kept =
      totals::accountBefore(conn, std::string(acId), std::string(end), true);
  if (kept && kept->exact)
    return db::exactSum(kept->sum);
  SQLite::Statement q(conn, sql::bookBalance);
  q.bind(1, std::string(acId));
  q.bind(2, std::string(end));
  q.executeStep();
  return db::exactSum(db::decimal(q, 0).value_or(numbers::Decimal()));
}

std::vector<OutstandingLine> outstandingLines(std::string_view acId, std::string_view end) {
  SQLite::Database conn = db::open();
  SQLite::Statement q(conn, sql::outstanding);
  q.bind(1, std::string(acId));
  q.bind(2, std::string(end));
  std::vector<OutstandingLine> lines;
  while (q.executeStep())
    lines.push_back({q.getColumn(0).getInt64(), text(q, 1), text(q, 2), text(q, 3)});
  return lines;
}

bool setTick(std::int64_t id, bool shownCleared) {
  SQLite::Database conn = db::open();
  // The write lock comes first: a transaction that has read cannot wait for another
  // program's write to end, and would fail at once instead of after the busy timeout.
  SQLite::Transaction tx(conn, SQLite::TransactionBehavior::IMMEDIATE);
  SQLite::Statement write(conn, shownCleared ? sql::untick : sql::tick);
  write.bind(1, static_cast<int64_t>(id));
  if (write.exec() > 0) {
    tx.commit();
    return true;
  }
  SQLite::Statement exists(conn, sql::lineExists);
  exists.bind(1, static_cast<int64_t>(id));
  exists.executeStep();
  if (exists.getColumn(0).getInt() == 0)
    throw std::runtime_error("line " + std::to_string(id) + " is no longer in the ledger");
  return false;
}

void markTick(RecordTable &grid, std::vector<OutstandingLine> &outstanding, std::size_t row,
              std::string_view start, bool cleared) {
  const std::vector<std::string> line = grid.rowTexts(row);
  const std::int64_t id = std::stoll(line.at(0));
  const std::string &date = line.at(1);
  const auto at =
      std::lower_bound(outstanding.begin(), outstanding.end(), id,
                       [](const OutstandingLine &l, std::int64_t value) { return l.id < value; });
  const bool listed = at != outstanding.end() && at->id == id;
  if (cleared && listed)
    outstanding.erase(at);
  else if (!cleared && !listed)
    outstanding.insert(at, {id, date, line.at(2), line.at(3)});

  // The rows change only as a whole, so the grid is copied with the one row altered; the copy
  // is of what is held in memory, a few thousand rows at most, never of the ledger.
  const bool leaves = cleared && date < start;
  RecordTable next;
  next.reserve(grid.rowCount(), kTickColumnCount, grid.byteCount() + 1);
  std::vector<Cell> cells;
  for (std::size_t r = 0; r < grid.rowCount(); ++r) {
    if (r == row && leaves)
      continue;
    cells.assign(grid.cellCount(r), std::nullopt);
    for (std::size_t c = 0; c < cells.size(); ++c)
      cells[c] = grid.cell(r, c);
    if (r == row) {
      cells.resize(std::max<std::size_t>(cells.size(), kTickColumnCount));
      cells[kTickColumnCount - 1] = cleared ? kCleared : std::string_view();
    }
    next.addRowAs(grid.role(r), std::span<const Cell>(cells));
  }
  grid = std::move(next);
}

numbers::Decimal readBankBalance(std::string_view text) {
  if (!numbers::readDecimal(text))
    throw std::invalid_argument("Bank Statement Balance \"" + std::string(text) +
                                "\" is not a number");
  // 1e308 or 39 digits would reconcile against a double that has lost the cents.
  const numbers::Decimal balance = numbers::Decimal::parse(text);
  if (!balance.isExact())
    throw std::invalid_argument("Bank Statement Balance \"" + std::string(text) +
                                "\" has more digits than the reconciliation holds exactly");
  return balance;
}

std::string statementHead(const StatementInput &in) {
  std::string out;
  out += "Bank Reconciliation Statemet: \n";
  out += "Month Ended : " + in.monthEnd + "\n";
  out += "Bank Account : " + in.accountName + "\n";
  out += "\n";
  out += "Balance as per Bank Statement: " + in.bankBalance + "\n";
  out += "\n";
  out += "+-: Outstanding checks \n";
  out += "\n";
  return out;
}

void writeStatement(const StatementInput &in, std::string &out) {
  out.clear();
  numbers::Decimal adjusted = readBankBalance(in.bankBalance);
  out = statementHead(in);
  for (const OutstandingLine &line : in.outstanding) {
    if (!numbers::readDecimal(line.amount))
      throw std::invalid_argument("the amount \"" + line.amount + "\" of line " +
                                  std::to_string(line.id) + " is not a number");
    const numbers::Decimal value = numbers::Decimal::parse(line.amount);
    adjusted += value;
    if (!value.isExact() || !adjusted.isExact())
      throw std::invalid_argument("the amount \"" + line.amount + "\" of line " +
                                  std::to_string(line.id) +
                                  " is beyond the figures the sums hold exactly");
    out += line.date + " " + line.description + " " + line.amount + "\n";
  }
  out += "\n";
  out += "Book Balance: " + adjusted.text() + "\n";
  out += "Unreconciled Balance: " + db::exactSum(in.bookBalance - adjusted).text() + "\n";
}

} // namespace bankrecon

namespace {

/// The grid's Tick column.
constexpr int kTickColumn = 4;

const QString kAccountNotFound = QStringLiteral("A/c not found");
const QString kTickChangedElsewhere =
    QStringLiteral("This line's tick was changed elsewhere since the Search, so it was left as "
                   "it is. The list now shows the ledger as it stands.");

QString fromUtf8(const std::string &s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

bankreconClass::bankreconClass(QWidget *window)
    : QObject(window), window_(window),
      frame_(new frame::FullSizeFrame(window, frame::kProductTitle, frame::ClockForm::B,
                                      frame::Footer::TwoLines)) {
  auto *layout = new QHBoxLayout(frame_->body());
  layout->setContentsMargins(10, 8, 10, 8);
  layout->setSpacing(12);
  layout->addWidget(buildLeftPanel(frame_->body()));
  layout->addWidget(buildMiddlePanel(frame_->body()), 1);
  layout->addWidget(buildRightPanel(frame_->body()));
  setTabOrder();

  connect(btn_search, &QPushButton::clicked, this, &bankreconClass::search);
  connect(chartac_Table, &RecordGrid::rowDoubleClicked, this, &bankreconClass::double_tap);
  // A single click only selects a row; Space toggles the current row from the keyboard.
  chartac_Table->installEventFilter(this);
  connect(btn_save, &QPushButton::clicked, this, &bankreconClass::save_file);
  connect(btn_print, &QPushButton::clicked, this, &bankreconClass::print);
  connect(btn_pdf, &QPushButton::clicked, this, &bankreconClass::save_pdf);
  connect(btn_import, &QPushButton::clicked, this, &bankreconClass::import_statement);
  var_ac_code->setFocus();
  update_date_time();
}

QWidget *bankreconClass::buildLeftPanel(QWidget *body) {
  auto *panel = new QWidget(body);
  panel->setFixedWidth(350);
  auto *v = new QVBoxLayout(panel);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(6);
  v->addWidget(frame::titleBar(QStringLiteral("Bank Reconciliation"), panel));

  auto *box = new QFrame(panel);
  box->setObjectName(QStringLiteral("formBox"));
  box->setStyleSheet(QStringLiteral("#formBox { border: 1px solid #b8c2cc; border-radius: 4px; }"));
  auto *grid = new QGridLayout(box);
  grid->setContentsMargins(8, 6, 8, 8);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(5);
  grid->addWidget(frame::greenCaption(QStringLiteral("Search Account | By Name"), box), 0, 0, 1, 3);

  var_ac_code = form::entry(QStringLiteral("var_ac_code"), box);
  btn_search = form::button(QStringLiteral("btn_search"), QStringLiteral("Search"), box);
  var_ac_name = form::entry(QStringLiteral("var_ac_name"), box, true);
  var_year = form::entry(QStringLiteral("var_year"), box);
  var_month = form::dropDown(QStringLiteral("var_month"), form::monthChoices(), box);
  var_search = form::entry(QStringLiteral("var_search"), box);
  var_bookbal = form::entry(QStringLiteral("var_bookbal"), box, true);

  const struct {
    const char *caption;
    QWidget *field;
  } rows[] = {
      {"A/c Code", var_ac_code},
      {"A/c name", var_ac_name},
      {"YYYY", var_year},
      {"Month", var_month},
      {"Bank Statement Balance", var_search},
      {"Book Balance", var_bookbal},
  };
  int r = 1;
  for (const auto &row : rows) {
    QLabel *caption = form::caption(QString::fromLatin1(row.caption), row.field, box);
    grid->addWidget(caption, r, 0);
    grid->addWidget(row.field, r, 1, 1, row.field == var_ac_code ? 1 : 2);
    ++r;
  }
  grid->addWidget(btn_search, 1, 2);
  grid->setColumnStretch(1, 1);
  v->addWidget(box);

  btn_import =
      form::button(QStringLiteral("btn_import"), QStringLiteral("Import Statement"), panel);
  v->addWidget(btn_import);

  calculator = new CalculatorPad(CalculatorPad::Size::Compact, panel);
  v->addWidget(calculator, 0, Qt::AlignHCenter);
  v->addStretch(1);
  return panel;
}

QWidget *bankreconClass::buildMiddlePanel(QWidget *body) {
  auto *panel = new QWidget(body);
  auto *v = new QVBoxLayout(panel);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(6);
  v->addWidget(frame::titleBar(QStringLiteral("Bank Account Transaction"), panel));
  chartac_Table =
      new RecordGrid(QStringLiteral("chartac_Table"),
                     {{QStringLiteral("id"), QStringLiteral("ID"), 60},
                      {QStringLiteral("date"), QStringLiteral("Date"), 80},
                      {QStringLiteral("description"), QStringLiteral("Description"), 260},
                      {QStringLiteral("amount"), QStringLiteral("Amount"), 90},
                      {QStringLiteral("txt1"), QStringLiteral("Tick"), 50}},
                     panel);
  chartac_Table->setAccessibleName(QStringLiteral("Bank Account Transaction"));
  v->addWidget(chartac_Table, 1);
  return panel;
}

QWidget *bankreconClass::buildRightPanel(QWidget *body) {
  auto *panel = new QWidget(body);
  panel->setFixedWidth(380);
  auto *v = new QVBoxLayout(panel);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(6);
  txt_bill_area = new QPlainTextEdit(panel);
  txt_bill_area->setObjectName(QStringLiteral("txt_bill_area"));
  txt_bill_area->setAccessibleName(QStringLiteral("Reconciliation statement"));
  txt_bill_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txt_bill_area->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Tab leaves the statement, so the keyboard can reach Save.
  txt_bill_area->setTabChangesFocus(true);
  v->addWidget(txt_bill_area, 1);
  btn_save = form::button(QStringLiteral("btn_save"), QStringLiteral("Save"), panel);
  v->addWidget(btn_save);
  status_label = new QLabel(panel);
  status_label->setObjectName(QStringLiteral("status_label"));
  status_label->setWordWrap(true);
  status_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  v->addWidget(status_label);
  auto *printRow = new QHBoxLayout;
  btn_print = form::button(QStringLiteral("btn_print"), QStringLiteral("Print"), panel);
  btn_pdf = form::button(QStringLiteral("btn_pdf"), QStringLiteral("PDF"), panel);
  btn_print->setAccessibleName(QStringLiteral("Print Statement"));
  btn_pdf->setAccessibleName(QStringLiteral("Statement PDF"));
  printRow->addWidget(btn_print);
  printRow->addWidget(btn_pdf);
  v->addLayout(printRow);
  return panel;
}

void bankreconClass::setTabOrder() {
  form::chainTabs({var_ac_code, btn_search, var_ac_name, var_year, var_month, var_search,
                   var_bookbal, btn_import, calculator->display(), chartac_Table, txt_bill_area,
                   btn_save, btn_print, btn_pdf, frame_->logoutButton()});
}

void bankreconClass::show() {
  // The grid read afresh may no longer be what the held statement was written from.
  shown_.reset();
  fillGrid(nullptr);
}

bool bankreconClass::fillGrid(std::vector<bankrecon::OutstandingLine> *outstanding) {
  const std::string code = db::utf8(var_ac_code->text());
  const std::string year = db::utf8(var_year->text());
  const std::string month = db::utf8(var_month->currentText());
  return op::run(window_, [&] {
    chartac_Table->records()->fill([&](RowSink &rows) {
      rows.clear();
      bankrecon::bankLines(code, bankrecon::monthStart(year, month),
                           bankrecon::monthEnd(year, month), rows, outstanding);
    });
  });
}

void bankreconClass::search() {
  const QString balanceText = var_search->text();
  if (balanceText.isEmpty() || var_ac_code->text().isEmpty() || var_year->text().isEmpty() ||
      var_month->currentText() == form::kSelect) {
    dialogs::error(window_, dialogs::kSearchRequired);
    return;
  }
  shown_.reset();
  // The grid lists every line the statement counts as outstanding, so one read serves both.
  std::vector<bankrecon::OutstandingLine> outstanding;
  const bool listed = fillGrid(&outstanding);

  const std::string code = db::utf8(var_ac_code->text());
  const std::string year = db::utf8(var_year->text());
  const std::string month = db::utf8(var_month->currentText());
  bankrecon::StatementInput in;
  in.monthEnd = bankrecon::monthEnd(year, month);
  in.bankBalance = db::utf8(balanceText);

  bool known = true;
  op::run(window_, [&] {
    std::optional<std::string> name = bankrecon::accountName(code);
    if (!name) {
      known = false;
      return;
    }
    in.accountName = std::move(*name);
    var_ac_name->setText(fromUtf8(in.accountName));
    bankrecon::readBankBalance(in.bankBalance);
    txt_bill_area->setPlainText(fromUtf8(bankrecon::statementHead(in)));
    in.bookBalance = bankrecon::bookBalance(code, in.monthEnd);
    var_bookbal->setText(fromUtf8(in.bookBalance.text()));
    in.outstanding =
        listed ? std::move(outstanding) : bankrecon::outstandingLines(code, in.monthEnd);
    std::string statement;
    try {
      bankrecon::writeStatement(in, statement);
    } catch (...) {
      txt_bill_area->setPlainText(fromUtf8(statement));
      throw;
    }
    txt_bill_area->setPlainText(fromUtf8(statement));
    // A tick later rewrites the statement from this rather than reading every line again.
    if (listed)
      shown_ = Shown{code, year, month, in.bankBalance, std::move(in)};
  });
  if (!known)
    dialogs::error(window_, kAccountNotFound);
}

void bankreconClass::double_tap(int row, const QStringList &texts) {
  if (texts.isEmpty())
    return;
  bool isNumber = false;
  const qlonglong id = texts.constFirst().toLongLong(&isNumber);
  // What this window showed under Tick for the line decides what the double-click means.
  const bool shownCleared = texts.value(kTickColumn) ==
                            QLatin1String(bankrecon::kCleared.data(), bankrecon::kCleared.size());
  bool changed = false;
  if (!op::run(window_, [&] {
        if (!isNumber)
          throw std::runtime_error("the row has no line number");
        changed = bankrecon::setTick(id, shownCleared);
      }))
    return;
  if (!changed) {
    // Ticked or unticked elsewhere since the Search: the mark stays, and the list shows it.
    dialogs::error(window_, kTickChangedElsewhere);
    search();
    return;
  }
  dialogs::success(window_, QStringLiteral("Bank recon updated successfully"));
  if (!showTick(row, id, !shownCleared))
    search();
}

bool bankreconClass::showTick(int row, std::int64_t id, bool cleared) {
  RecordModel *records = chartac_Table->records();
  if (!shown_ || records->pages() || row < 0 || row >= records->rowCount() ||
      records->text(row, 0).toLongLong() != id || shown_->code != db::utf8(var_ac_code->text()) ||
      shown_->year != db::utf8(var_year->text()) ||
      shown_->month != db::utf8(var_month->currentText()) ||
      shown_->bankBalance != db::utf8(var_search->text()))
    return false;
  // Only the tick changed: the book balance and every other line stand as the Search read them.
  RecordTable lines = records->table();
  std::vector<bankrecon::OutstandingLine> outstanding = shown_->in.outstanding;
  bankrecon::markTick(lines, outstanding, static_cast<std::size_t>(row),
                      bankrecon::monthStart(shown_->year, shown_->month), cleared);
  std::string statement;
  bankrecon::StatementInput in = shown_->in;
  in.outstanding = std::move(outstanding);
  try {
    bankrecon::writeStatement(in, statement);
  } catch (const std::invalid_argument &) {
    // An amount that does not read: the Search reports it as it always does.
    return false;
  }
  const QModelIndex current = chartac_Table->currentIndex();
  records->replace(std::move(lines));
  if (current.isValid() && records->rowCount() > 0)
    chartac_Table->setCurrentIndex(
        records->index(std::min(current.row(), records->rowCount() - 1), current.column()));
  txt_bill_area->setPlainText(fromUtf8(statement));
  shown_->in = std::move(in);
  return true;
}

bool bankreconClass::eventFilter(QObject *watched, QEvent *event) {
  if (watched == chartac_Table && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space &&
      static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
    const QModelIndex current = chartac_Table->currentIndex();
    if (current.isValid())
      double_tap(current.row(), chartac_Table->records()->rowTexts(current.row()));
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void bankreconClass::save_file() {
  const QString path = dialogs::saveFileName(
      window_, {QString(),
                QStringLiteral("txt"),
                {QStringLiteral("Text Files (*.txt)"), QStringLiteral("All Files (*.*)")}});
  if (path.isEmpty()) {
    status_label->setText(QStringLiteral("Save operation cancelled"));
    return;
  }
  // The statement ends with the text area's own closing line end. It is written beside the
  // chosen file and takes its name only once every byte is on the disk, so a full disk or a
  // failed flush leaves an earlier statement of that name as it was, and no temporary file.
  const QByteArray text = (txt_bill_area->toPlainText() + QLatin1Char('\n')).toUtf8();
  // An earlier "File saved" line must not stand beside a failure.
  status_label->clear();
  if (!op::run(window_, [&] {
        safefile::PendingFile file(QFile::encodeName(path).toStdString(),
                                   safefile::Mode::LikeTarget);
        file.write(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
        file.commit();
      }))
    return;
  status_label->setText(dialogs::kFileSaved + path);
}

namespace {

/// The statement area's lines as the rows of a report of one column without a head.
RecordTable statementLines(const QString &text) {
  RecordTable lines;
  for (const QString &line : text.split(QLatin1Char('\n'))) {
    const std::string utf8 = line.toStdString();
    lines.addRow({std::string_view(utf8)});
  }
  return lines;
}

} // namespace

void bankreconClass::print() {
  const RecordTable lines = statementLines(txt_bill_area->toPlainText());
  print_reports(window_, {{QStringLiteral("Bank Reconciliation Statement"),
                           monthLine(),
                           {{QString(), 1, report::Align::Text}},
                           &lines}});
}

void bankreconClass::save_pdf() {
  const RecordTable lines = statementLines(txt_bill_area->toPlainText());
  save_reports_pdf(window_, status_label,
                   {{QStringLiteral("Bank Reconciliation Statement"),
                     monthLine(),
                     {{QString(), 1, report::Align::Text}},
                     &lines}});
}

QString bankreconClass::monthLine() const {
  if (var_year->text().isEmpty() || var_month->currentText() == form::kSelect)
    return {};
  return report::asAtText(
      bankrecon::monthEnd(db::utf8(var_year->text()), db::utf8(var_month->currentText())));
}

void bankreconClass::import_statement() {
  bankimport::start(window_, var_ac_code->text(), [this](const bankimport::Applied &a) {
    var_ac_code->setText(a.acId);
    var_year->setText(a.year);
    form::choose(var_month, a.month);
    var_search->setText(a.balance);
    search();
  });
}

void bankreconClass::update_date_time() { frame_->update_date_time(); }

void bankreconClass::logout() { frame_->logout(); }
