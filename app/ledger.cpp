#include "ledger.h"

#include "calculator.h"
#include "db.h"
#include "dialogs.h"
#include "export.h"
#include "form.h"
#include "frame.h"
#include "grid.h"
#include "numbers.h"
#include "op.h"
#include "picker.h"
#include "totals.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace sql {
// Both read the gl_tran_ac_date_amount index: the sum from the index alone, the lines as one
// range of it.
constexpr const char *broughtForward =
    "SELECT decimal_sum(amount, id) FROM gl_tran WHERE ac_id = ? AND date < ?";
constexpr const char *periodLines =
    "SELECT id, date, jr_no, description, amount FROM gl_tran"
    " WHERE ac_id = ? AND date >= ? AND date <= ? ORDER BY date, id";
// The contains-test runs over the small gl_tran_date_amount index rather than the whole table,
// and only the matching lines are read in full; on a file without the index it scans the table.
constexpr const char *linesByDate =
    "SELECT id, date, jr_no, description, amount FROM gl_tran"
    " WHERE id IN (SELECT id FROM gl_tran WHERE date LIKE ?) ORDER BY id";
// The account's days of the period as the totals keep them, by date. The month bounds let the
// search use the key (a date between the ends has its month between theirs).
constexpr const char *days =
    "SELECT date, lines, cents, odd FROM gl_totals_day WHERE dated = 1"
    " AND month >= substr(?2, 1, 6) AND month <= substr(?3, 1, 6) AND date >= ?2 AND date <= ?3"
    " AND accounted = 1 AND ac_id = ?1 AND lines > 0 ORDER BY date";
// One day's lines, by id as the ledger lists them.
constexpr const char *dayLines = "SELECT id, date, jr_no, description, amount FROM gl_tran"
                                 " WHERE ac_id = ? AND date = ? ORDER BY id";
} // namespace sql

namespace ledger {

namespace {

/// The line's amount as the balance adds it; throws, as the whole read does, when it is none.
numbers::Decimal lineAmount(SQLite::Statement &lines, const Cell &amount) {
  if (!amount || !numbers::readDecimal(*amount))
    throw std::runtime_error(amount ? "the amount \"" + std::string(*amount) + "\" of line " +
                                          lines.getColumn(0).getString() + " is not a number"
                                    : "line " + lines.getColumn(0).getString() + " has no amount");
  return numbers::Decimal::parse(*amount);
}

/// The ledger of one account and period, read a day at a time.
class LedgerPages final : public PagedRows {
public:
  struct Day {
    std::string date;
    std::size_t lines = 0;
    numbers::Decimal opening; ///< the balance before the day's first line, unrounded
  };

  LedgerPages(std::string acCode, std::optional<std::string> bfAmount, numbers::Decimal bf,
              std::vector<Day> days)
      : acCode_(std::move(acCode)), bfAmount_(std::move(bfAmount)),
        bfShown_(bf.roundedAmount().text()), days_(std::move(days)) {
    std::size_t row = 1; // the b/f row first
    starts_.reserve(days_.size());
    for (const Day &d : days_) {
      starts_.push_back(row);
      row += d.lines;
    }
    rows_ = row;
  }

  std::size_t rowCount() const override { return rows_; }

  void read(std::size_t first, std::size_t count, RowSink &sink) const override {
    const std::size_t end = std::min(rows_, first + count);
    if (first >= end)
      return;
    if (first == 0) {
      sink.addRow({std::nullopt, std::nullopt, std::nullopt, "b/f", bfAmount_, bfShown_});
      ++first;
    }
    if (first >= end)
      return;
    SQLite::Database conn = db::open();
    SQLite::Statement lines(conn, sql::dayLines);
    auto day = static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), first) -
                                        starts_.begin() - 1);
    // Each day is read from its first line, so that the balance runs from its opening.
    for (; day < days_.size() && starts_[day] < end; ++day) {
      const Day &d = days_[day];
      numbers::Decimal balance = d.opening;
      std::size_t row = starts_[day];
      lines.reset();
      lines.bind(1, acCode_);
      lines.bind(2, d.date);
      while (row < end && lines.executeStep()) {
        const Cell amount = db::column(lines, 4);
        balance += lineAmount(lines, amount);
        if (row++ < first)
          continue;
        const std::string shown = db::exactSum(balance).roundedAmount().text();
        sink.addRow({db::column(lines, 0), db::column(lines, 1), db::column(lines, 2),
                     db::column(lines, 3), amount, shown});
      }
    }
  }

private:
  std::string acCode_;
  std::optional<std::string> bfAmount_;
  std::string bfShown_;
  std::vector<Day> days_;
  std::vector<std::size_t> starts_; ///< the first row of each day
  std::size_t rows_ = 1;
};

} // namespace

std::unique_ptr<PagedRows> accountPages(const std::string &acCode, const Period &period) {
  SQLite::Database conn = db::open();
  // The brought-forward sum and the days are read in one transaction: one moment of the file.
  SQLite::Transaction tx(conn, SQLite::TransactionBehavior::DEFERRED);
  if (!totals::present(conn))
    return nullptr;
  const std::optional<totals::Sum> before =
      totals::accountBefore(conn, acCode, period.start, false);
  if (!before || !before->exact)
    return nullptr;
  const std::optional<numbers::Decimal> sum = before->value();
  numbers::Decimal balance = db::exactSum(sum.value_or(numbers::Decimal()));
  const numbers::Decimal bf = balance;
  std::vector<LedgerPages::Day> days;
  SQLite::Statement q(conn, sql::days);
  q.bind(1, acCode);
  q.bind(2, period.start);
  q.bind(3, period.end);
  while (q.executeStep()) {
    const SQLite::Column cents = q.getColumn(2);
    // A day with a line the totals only count, or cents beyond 64 bits, is summed from its
    // lines by the whole read.
    if (!q.getColumn(0).isText() || q.getColumn(3).getInt64() != 0 || !cents.isInteger())
      return nullptr;
    days.push_back(
        {q.getColumn(0).getString(), static_cast<std::size_t>(q.getColumn(1).getInt64()), balance});
    balance += numbers::Decimal::hundredths(cents.getInt64());
    if (!balance.isExact())
      return nullptr;
  }
  tx.commit();
  return std::make_unique<LedgerPages>(acCode, sum ? std::optional(sum->text()) : std::nullopt, bf,
                                       std::move(days));
}

std::optional<Period> period(const QString &year, const QString &month, const QString &yearTo,
                             const QString &monthTo) {
  return ledgerdate::months(db::utf8(year), db::utf8(month), db::utf8(yearTo), db::utf8(monthTo));
}

void accountLedger(const std::string &acCode, const Period &period, RowSink &sink) {
  SQLite::Database conn = db::open();

  // Without lines (or amounts) there is no b/f amount.
  std::optional<numbers::Decimal> sum;
  const std::optional<totals::Sum> kept = totals::accountBefore(conn, acCode, period.start, false);
  if (kept && kept->exact) {
    sum = kept->value();
  } else {
    SQLite::Statement bf(conn, sql::broughtForward);
    bf.bind(1, acCode);
    bf.bind(2, period.start);
    bf.executeStep();
    sum = db::decimal(bf, 0);
  }
  numbers::Decimal balance = db::exactSum(sum.value_or(numbers::Decimal()));
  std::optional<std::string> bfAmount;
  if (sum)
    bfAmount = sum->text();

  sink.clear();
  std::string shown = balance.roundedAmount().text();
  sink.addRow({std::nullopt, std::nullopt, std::nullopt, "b/f", bfAmount, shown});

  SQLite::Statement lines(conn, sql::periodLines);
  lines.bind(1, acCode);
  lines.bind(2, period.start);
  lines.bind(3, period.end);
  while (lines.executeStep()) {
    const Cell amount = db::column(lines, 4);
    if (!amount || !numbers::readDecimal(*amount))
      throw std::runtime_error(amount
                                   ? "the amount \"" + std::string(*amount) + "\" of line " +
                                         lines.getColumn(0).getString() + " is not a number"
                                   : "line " + lines.getColumn(0).getString() + " has no amount");
    const numbers::Decimal value = numbers::Decimal::parse(*amount);
    balance += value; // carried exact; only the shown one is rounded
    if (!value.isExact() || !balance.isExact())
      throw std::runtime_error("the amount \"" + std::string(*amount) + "\" of line " +
                               lines.getColumn(0).getString() +
                               " is beyond the figures the sums hold exactly");
    shown = balance.roundedAmount().text();
    sink.addRow({db::column(lines, 0), db::column(lines, 1), db::column(lines, 2),
                 db::column(lines, 3), amount, shown});
  }
}

void linesByDate(const QString &text, RowSink &sink) {
  SQLite::Database conn = db::open();
  SQLite::Statement q(conn, sql::linesByDate);
  q.bind(1, db::containsPattern(text));
  db::copyRows(q, sink);
}

} // namespace ledger

namespace {

std::vector<GridColumn> ledgerColumns() {
  return {{QStringLiteral("id"), QStringLiteral("ID"), 50},
          {QStringLiteral("date"), QStringLiteral("Date"), 85},
          {QStringLiteral("jr_no"), QStringLiteral("Jr No"), 65},
          {QStringLiteral("description"), QStringLiteral("Description"), 280},
          {QStringLiteral("amount"), QStringLiteral("Amount"), 105},
          {QStringLiteral("bal"), QStringLiteral("Balance"), 105}};
}

} // namespace

ledgerClass::ledgerClass(QWidget *window)
    : QObject(window), window_(window),
      frame_(new frame::FullSizeFrame(window, frame::kProductTitle, frame::ClockForm::B,
                                      frame::Footer::TwoLines)) {
  auto *layout = new QHBoxLayout(frame_->body());
  layout->setContentsMargins(8, 6, 8, 6);
  layout->setSpacing(10);
  layout->addWidget(buildAccounts(frame_->body()));
  layout->addWidget(buildLedger(frame_->body()), 1);
  layout->addWidget(buildRightPanel(frame_->body()));
  setTabOrder();

  connect(picker->grid, &RecordGrid::rowChosen, this, &ledgerClass::get_data);
  connect(btn_excel, &QPushButton::clicked, this, &ledgerClass::save_treeview_to_excel);
  connect(btn_print, &QPushButton::clicked, this, &ledgerClass::print);
  connect(btn_pdf, &QPushButton::clicked, this, &ledgerClass::save_pdf);
  connect(btn_show_transaction, &QPushButton::clicked, this, &ledgerClass::showTransaction);
  connect(btn_filter, &QPushButton::clicked, this, &ledgerClass::filter);
  connect(var_filter, &QLineEdit::returnPressed, this, &ledgerClass::filter);
  picker->var_search->setFocus();

  show();
  update_date_time();
}

QWidget *ledgerClass::buildAccounts(QWidget *body) {
  auto *panel = new QWidget(body);
  panel->setFixedWidth(300);
  auto *v = new QVBoxLayout(panel);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(4);
  picker = new AccountPicker(QStringLiteral("chartac_Table"), window_, panel);
  v->addWidget(picker->title);

  auto *box = new QGroupBox(panel);
  auto *g = new QGridLayout(box);
  g->setContentsMargins(6, 6, 6, 6);
  picker->btn_show->setAccessibleDescription(QStringLiteral("List every account"));
  g->addWidget(picker->heading, 0, 0, 1, 2);
  g->addWidget(picker->btn_show, 0, 2);
  g->addWidget(picker->caption, 1, 0);
  g->addWidget(picker->var_search, 1, 1);
  g->addWidget(picker->btn_search, 1, 2);
  v->addWidget(box);
  v->addWidget(picker->grid, 1);
  return panel;
}

QWidget *ledgerClass::buildLedger(QWidget *body) {
  auto *panel = new QWidget(body);
  auto *v = new QVBoxLayout(panel);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(4);

  auto *box = new QGroupBox(QStringLiteral("Period and Accont"), panel);
  auto *g = new QGridLayout(box);
  g->setContentsMargins(8, 8, 8, 8);
  g->setHorizontalSpacing(8);
  var_year = form::entry(QStringLiteral("var_year"), box);
  var_month = form::dropDown(QStringLiteral("var_month"), form::monthChoices(), box);
  var_yearto = form::entry(QStringLiteral("var_yearto"), box);
  var_monthto = form::dropDown(QStringLiteral("var_monthto"), form::monthChoices(), box);
  var_monthto->setAccessibleName(QStringLiteral("To Month")); // it has no caption on screen
  var_ac_code = form::entry(QStringLiteral("var_ac_code"), box, true);
  var_ac_name = form::entry(QStringLiteral("var_ac_name"), box, true);
  for (QLineEdit *e : {var_year, var_yearto})
    e->setFixedWidth(80);
  g->addWidget(form::caption(QStringLiteral("Year"), var_year, box), 0, 0);
  g->addWidget(var_year, 0, 1);
  g->addWidget(form::caption(QStringLiteral("Month"), var_month, box), 0, 2);
  g->addWidget(var_month, 0, 3);
  g->addWidget(form::caption(QStringLiteral("To Year"), var_yearto, box), 0, 4);
  g->addWidget(var_yearto, 0, 5);
  g->addWidget(var_monthto, 0, 6);
  g->addWidget(form::caption(QStringLiteral("A/c Code"), var_ac_code, box), 1, 0);
  g->addWidget(var_ac_code, 1, 1);
  g->addWidget(form::caption(QStringLiteral("Name"), var_ac_name, box), 1, 2);
  g->addWidget(var_ac_name, 1, 3, 1, 4);
  g->setColumnStretch(7, 1);
  v->addWidget(box);

  v->addWidget(frame::titleBar(QStringLiteral("Ledger"), panel));
  TransactionTable = new RecordGrid(QStringLiteral("TransactionTable"), ledgerColumns(), panel);
  TransactionTable->setAccessibleName(QStringLiteral("Ledger"));
  v->addWidget(TransactionTable, 1);

  auto *saveRow = new QHBoxLayout;
  btn_excel = form::button(QStringLiteral("btn_excel"), QStringLiteral("Save to Excel"), panel);
  status_label = new QLabel(panel);
  status_label->setObjectName(QStringLiteral("status_label"));
  btn_print = form::button(QStringLiteral("btn_print"), QStringLiteral("Print"), panel);
  btn_pdf = form::button(QStringLiteral("btn_pdf"), QStringLiteral("PDF"), panel);
  btn_print->setAccessibleName(QStringLiteral("Print Ledger"));
  btn_pdf->setAccessibleName(QStringLiteral("Ledger PDF"));
  saveRow->addWidget(btn_excel);
  saveRow->addWidget(status_label, 1);
  saveRow->addWidget(btn_print);
  saveRow->addWidget(btn_pdf);
  v->addLayout(saveRow);
  return panel;
}

QWidget *ledgerClass::buildRightPanel(QWidget *body) {
  auto *panel = new QWidget(body);
  panel->setFixedWidth(300);
  auto *v = new QVBoxLayout(panel);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  calculator = new CalculatorPad(CalculatorPad::Size::Standard, panel);
  v->addWidget(calculator, 0, Qt::AlignLeft);

  auto *box = new QGroupBox(panel);
  auto *g = new QGridLayout(box);
  g->setContentsMargins(6, 6, 6, 6);
  btn_show_transaction =
      form::button(QStringLiteral("btn_show_transaction"), QStringLiteral("Show All"), box);
  btn_show_transaction->setAccessibleDescription(QStringLiteral("Show the ledger again"));
  var_filter = form::entry(QStringLiteral("var_filter"), box);
  btn_filter = form::button(QStringLiteral("btn_filter"), QStringLiteral("Filter"), box);
  g->addWidget(frame::greenCaption(QStringLiteral("Filter Transaction | By Date"), box), 0, 0, 1,
               2);
  g->addWidget(btn_show_transaction, 0, 2);
  g->addWidget(form::caption(QStringLiteral("Date"), var_filter, box), 1, 0);
  g->addWidget(var_filter, 1, 1);
  g->addWidget(btn_filter, 1, 2);
  v->addWidget(box);
  v->addStretch(1);
  return panel;
}

void ledgerClass::setTabOrder() {
  // Reading order: header, left panel, the period box, the ledger, then the right panel.
  form::chainTabs({frame_->logoutButton(), picker->btn_show, picker->var_search, picker->btn_search,
                   picker->grid, var_year, var_month, var_yearto, var_monthto, var_ac_code,
                   var_ac_name, TransactionTable, btn_excel, btn_print, btn_pdf,
                   calculator->display(), btn_show_transaction, var_filter, btn_filter});
}

std::optional<ledger::Period> ledgerClass::currentPeriod() const {
  return ledger::period(var_year->text(), var_month->currentText(), var_yearto->text(),
                        var_monthto->currentText());
}

void ledgerClass::show() { picker->show(); }

void ledgerClass::search() { picker->search(); }

void ledgerClass::get_data() {
  const QModelIndex current = picker->grid->currentIndex();
  if (!current.isValid())
    return;
  const QStringList row = picker->grid->records()->rowTexts(current.row());
  var_ac_code->setText(row.value(1));
  var_ac_name->setText(row.value(2));
  showTransaction();
}

void ledgerClass::showTransaction() {
  if (!currentPeriod())
    return;
  showledger();
}

void ledgerClass::showledger() {
  const std::optional<ledger::Period> period = currentPeriod();
  if (!period)
    return;
  const std::string code = db::utf8(var_ac_code->text());
  // The ledger reads only the pages on screen where the totals carry its balance; otherwise it
  // reads every line under its progress.
  std::unique_ptr<PagedRows> pages;
  if (!op::run(window_, [&] { pages = ledger::accountPages(code, *period); }))
    return;
  const bool paged = pages != nullptr;
  if (paged)
    TransactionTable->records()->replace(std::move(pages));
  if (paged || op::fill(window_, TransactionTable,
                        [&](RowSink &rows) { ledger::accountLedger(code, *period, rows); })) {
    shownTitle_ = QStringLiteral("Ledger Account: ") + var_ac_code->text() + QLatin1Char(' ') +
                  var_ac_name->text();
    shownPeriod_ = report::periodText(period->start, period->end);
  }
}

void ledgerClass::filter() {
  const QString text = var_filter->text();
  if (text.isEmpty()) {
    dialogs::error(window_, dialogs::kFilterRequired);
    return;
  }
  if (op::fillOrNone(window_, TransactionTable,
                     [&](RowSink &rows) { ledger::linesByDate(text, rows); })) {
    shownTitle_ = QStringLiteral("Ledger Lines by Date");
    shownPeriod_ = QStringLiteral("Dates containing: ") + text;
  }
}

void ledgerClass::save_treeview_to_excel() {
  ::save_treeview_to_excel(TransactionTable, window_, status_label);
}

std::vector<report::Report> ledgerClass::shownReport() const {
  using report::Align;
  const RecordModel &m = *TransactionTable->records();
  // The printed ledger has every row, also when the grid holds only the pages shown.
  printed_ = m.pages() ? m.wholeTable() : RecordTable();
  return {{shownTitle_.isEmpty() ? QStringLiteral("Ledger Account") : shownTitle_, shownPeriod_,
           report::columnsOf(m, {Align::Figures, Align::Text, Align::Text, Align::Text,
                                 Align::Figures, Align::Figures}),
           m.pages() ? &printed_ : &m.table()}};
}

// The rows are read for the report under the busy cursor, and a failed read is reported.
void ledgerClass::print() {
  std::vector<report::Report> reports;
  if (op::run(window_, [&] { reports = shownReport(); }))
    print_reports(window_, reports);
}

void ledgerClass::save_pdf() {
  std::vector<report::Report> reports;
  if (op::run(window_, [&] { reports = shownReport(); }))
    save_reports_pdf(window_, status_label, reports);
}

void ledgerClass::get_input(const QString &key) { calculator->get_input(key); }
void ledgerClass::clear_cal() { calculator->clear_cal(); }
void ledgerClass::perform_cal() { calculator->perform_cal(); }
void ledgerClass::update_date_time() { frame_->update_date_time(); }
void ledgerClass::logout() { frame_->logout(); }
