#include "financereport.h"

#include "calculator.h"
#include "clock.h"
#include "db.h"
#include "dialogs.h"
#include "export.h"
#include "form.h"
#include "frame.h"
#include "grid.h"
#include "op.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdint>
#include <memory>
#include <tuple>
#include <utility>

namespace {

const QString kReading = QStringLiteral("Reading the ledger");

std::vector<GridColumn> trialBalanceColumns() {
  // The control accounts' rows hold their code and name in the first column.
  return {{QStringLiteral("ac_id"), QStringLiteral("A/c Code"), 190},
          {QStringLiteral("ac_name"), QStringLiteral("Name"), 190},
          {QStringLiteral("amount"), QStringLiteral("Amount"), 95}};
}

std::vector<GridColumn> incomeStatementColumns() {
  return {{QStringLiteral("Account"), QStringLiteral("Account"), 220},
          {QStringLiteral("Revenue"), QStringLiteral("Revenue"), 108},
          {QStringLiteral("Expenses"), QStringLiteral("Expenses"), 108},
          {QStringLiteral("Profit"), QStringLiteral("Profit"), 108}};
}

std::vector<GridColumn> balanceSheetColumns() {
  return {{QStringLiteral("Description"), QStringLiteral("Account"), 220},
          {QStringLiteral("Assets"), QStringLiteral("Assets"), 108},
          {QStringLiteral("Liabilities"), QStringLiteral("Liabilities"), 108},
          {QStringLiteral("Total"), QStringLiteral("Total"), 108}};
}

} // namespace

financereportClass::financereportClass(QWidget *window)
    : QObject(window), window_(window),
      frame_(new frame::FullSizeFrame(window, frame::kProductTitle, frame::ClockForm::B,
                                      frame::Footer::TwoLines)) {
  auto *layout = new QHBoxLayout(frame_->body());
  layout->setContentsMargins(8, 6, 8, 6);
  layout->setSpacing(10);
  layout->addWidget(buildLeftPanel(frame_->body()));
  layout->addWidget(buildCentre(frame_->body()), 1);
  layout->addWidget(buildRightPanel(frame_->body()));
  setTabOrder();

  connect(btn_search, &QPushButton::clicked, this, &financereportClass::search);
  for (QLineEdit *year : {var_year, var_yearto})
    connect(year, &QLineEdit::returnPressed, this, &financereportClass::search);
  const std::pair<QPushButton *, RecordGrid *> saves[] = {
      {btn_save_trialbalance, trialbalanceTable},
      {btn_save_incomestatement, incomestatementTable},
      {btn_save_balancesheet, balancesheetTable}};
  for (const auto &[button, grid] : saves)
    connect(button, &QPushButton::clicked, this,
            [this, grid = grid] { save_treeview_to_excel(grid); });
  const std::tuple<QPushButton *, QPushButton *, RecordGrid *> prints[] = {
      {btn_print_trialbalance, btn_pdf_trialbalance, trialbalanceTable},
      {btn_print_incomestatement, btn_pdf_incomestatement, incomestatementTable},
      {btn_print_balancesheet, btn_pdf_balancesheet, balancesheetTable}};
  for (const auto &[toPrint, toPdf, grid] : prints) {
    connect(toPrint, &QPushButton::clicked, this, [this, grid = grid] { print(grid); });
    connect(toPdf, &QPushButton::clicked, this, [this, grid = grid] { save_pdf(grid); });
  }
  connect(btn_print_all, &QPushButton::clicked, this, &financereportClass::print_all);
  connect(btn_pdf_all, &QPushButton::clicked, this, &financereportClass::save_pdf_all);
  var_year->setFocus();

  build(statements::defaultPeriod(clock_::now().date()),
        {Statement::TrialBalance, Statement::IncomeStatement, Statement::BalanceSheet});
  update_date_time();
}

QWidget *financereportClass::buildLeftPanel(QWidget *body) {
  auto *panel = new QWidget(body);
  panel->setFixedWidth(500);
  auto *v = new QVBoxLayout(panel);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(4);
  v->addWidget(frame::titleBar(QStringLiteral("Trial Balance"), panel));

  auto *box = new QGroupBox(panel);
  auto *g = new QGridLayout(box);
  g->setContentsMargins(8, 6, 8, 6);
  g->setHorizontalSpacing(8);
  var_year = form::entry(QStringLiteral("var_year"), box);
  var_month = form::dropDown(QStringLiteral("var_month"), form::monthChoices(), box);
  var_yearto = form::entry(QStringLiteral("var_yearto"), box);
  var_monthto = form::dropDown(QStringLiteral("var_monthto"), form::monthChoices(), box);
  btn_search = form::button(QStringLiteral("btn_search"), QStringLiteral("Search"), box);
  for (QLineEdit *e : {var_year, var_yearto})
    e->setFixedWidth(80);
  g->addWidget(form::caption(QStringLiteral("YYYY From"), var_year, box), 0, 0);
  g->addWidget(var_year, 0, 1);
  g->addWidget(var_month, 0, 2);
  g->addWidget(form::caption(QStringLiteral("YYYY to"), var_yearto, box), 1, 0);
  g->addWidget(var_yearto, 1, 1);
  g->addWidget(var_monthto, 1, 2);
  g->addWidget(btn_search, 1, 3);
  g->setColumnStretch(4, 1);
  // The month lists have no caption of their own on screen.
  var_month->setAccessibleName(QStringLiteral("From Month"));
  var_monthto->setAccessibleName(QStringLiteral("To Month"));
  v->addWidget(box);

  trialbalanceTable =
      new RecordGrid(QStringLiteral("trialbalanceTable"), trialBalanceColumns(), panel);
  trialbalanceTable->setAccessibleName(QStringLiteral("Trial Balance"));
  v->addWidget(trialbalanceTable, 1);
  return panel;
}

QWidget *financereportClass::buildCentre(QWidget *body) {
  auto *panel = new QWidget(body);
  auto *v = new QVBoxLayout(panel);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(4);
  v->addWidget(frame::titleBar(QStringLiteral("Income Statement"), panel));
  incomestatementTable =
      new RecordGrid(QStringLiteral("incomestatementTable"), incomeStatementColumns(), panel);
  incomestatementTable->setAccessibleName(QStringLiteral("Income Statement"));
  v->addWidget(incomestatementTable, 1);
  v->addWidget(frame::titleBar(QStringLiteral("Balance Sheet"), panel));
  balancesheetTable =
      new RecordGrid(QStringLiteral("balancesheetTable"), balanceSheetColumns(), panel);
  balancesheetTable->setAccessibleName(QStringLiteral("Balance Sheet"));
  v->addWidget(balancesheetTable, 1);
  return panel;
}

QWidget *financereportClass::buildRightPanel(QWidget *body) {
  auto *panel = new QWidget(body);
  panel->setFixedWidth(250);
  auto *v = new QVBoxLayout(panel);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  calculator = new CalculatorPad(CalculatorPad::Size::Standard, panel);
  v->addWidget(calculator, 0, Qt::AlignLeft);
  btn_save_trialbalance = form::button(QStringLiteral("btn_save_trialbalance"),
                                       QStringLiteral("Trial Balance Save to Excel"), panel);
  status_label = new QLabel(panel);
  status_label->setObjectName(QStringLiteral("status_label"));
  status_label->setWordWrap(true);
  // Two lines are kept for the status whatever it holds, so the buttons below it never move.
  status_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  status_label->setFixedHeight(2 * status_label->fontMetrics().lineSpacing() + 4);
  btn_save_incomestatement = form::button(QStringLiteral("btn_save_incomestatement"),
                                          QStringLiteral("Income Statement Save to Excel"), panel);
  btn_save_balancesheet = form::button(QStringLiteral("btn_save_balancesheet"),
                                       QStringLiteral("Balance Sheet Save to Excel"), panel);
  v->addWidget(btn_save_trialbalance);
  v->addWidget(status_label);
  v->addWidget(btn_save_incomestatement);
  v->addWidget(btn_save_balancesheet);

  // Print and PDF below the saves, one line per statement, so that nothing above them moves.
  auto *printing = new QGridLayout;
  printing->setHorizontalSpacing(6);
  printing->setVerticalSpacing(4);
  const struct {
    const char *caption;
    QPushButton *&print;
    QPushButton *&pdf;
    const char *name;
  } lines[] = {
      {"Trial Balance", btn_print_trialbalance, btn_pdf_trialbalance, "trialbalance"},
      {"Income Statement", btn_print_incomestatement, btn_pdf_incomestatement, "incomestatement"},
      {"Balance Sheet", btn_print_balancesheet, btn_pdf_balancesheet, "balancesheet"}};
  int at = 0;
  for (const auto &l : lines) {
    const QString caption = QString::fromLatin1(l.caption);
    l.print = form::button(QStringLiteral("btn_print_") + QLatin1String(l.name),
                           QStringLiteral("Print"), panel);
    l.pdf = form::button(QStringLiteral("btn_pdf_") + QLatin1String(l.name), QStringLiteral("PDF"),
                         panel);
    // Narrow buttons leave the caption its whole width in the fixed panel.
    l.print->setFixedWidth(54);
    l.pdf->setFixedWidth(54);
    l.print->setAccessibleName(QStringLiteral("Print ") + caption);
    l.pdf->setAccessibleName(caption + QStringLiteral(" PDF"));
    printing->addWidget(new QLabel(caption, panel), at, 0);
    printing->addWidget(l.print, at, 1);
    printing->addWidget(l.pdf, at, 2);
    ++at;
  }
  btn_print_all = form::button(QStringLiteral("btn_print_all"), QStringLiteral("Print All"), panel);
  btn_pdf_all = form::button(QStringLiteral("btn_pdf_all"), QStringLiteral("PDF All"), panel);
  printing->setColumnStretch(0, 1);
  v->addLayout(printing);
  auto *all = new QHBoxLayout;
  all->setSpacing(6);
  all->addWidget(btn_print_all);
  all->addWidget(btn_pdf_all);
  v->addLayout(all);
  v->addStretch(1);
  return panel;
}

void financereportClass::setTabOrder() {
  // Reading order: header, the period box and the trial balance, the two centre grids, then the
  // right panel.
  form::chainTabs({frame_->logoutButton(),
                   var_year,
                   var_month,
                   var_yearto,
                   var_monthto,
                   btn_search,
                   trialbalanceTable,
                   incomestatementTable,
                   balancesheetTable,
                   calculator->display(),
                   btn_save_trialbalance,
                   btn_save_incomestatement,
                   btn_save_balancesheet,
                   btn_print_trialbalance,
                   btn_pdf_trialbalance,
                   btn_print_incomestatement,
                   btn_pdf_incomestatement,
                   btn_print_balancesheet,
                   btn_pdf_balancesheet,
                   btn_print_all,
                   btn_pdf_all});
}

std::optional<statements::Period> financereportClass::chosenPeriod() const {
  return statements::chosenPeriod(db::utf8(var_year->text()), db::utf8(var_month->currentText()),
                                  db::utf8(var_yearto->text()),
                                  db::utf8(var_monthto->currentText()));
}

statements::Period financereportClass::currentPeriod() const {
  if (std::optional<statements::Period> chosen = chosenPeriod())
    return *chosen;
  return statements::defaultPeriod(clock_::now().date());
}

void financereportClass::build(const statements::Period &period,
                               std::initializer_list<Statement> which) {
  std::optional<statements::Figures> figures;
  const op::Attempt read = op::attempt([&] {
    const std::unique_ptr<dialogs::Progress> shown = dialogs::progress(window_, kReading, 0);
    figures = db::read([&](SQLite::Database &conn) {
      return statements::gather(conn, period,
                                [&shown](std::int64_t done) { return shown->step(done); });
    });
  });
  if (read.cancelled)
    return;
  for (const Statement s : which) {
    // Each statement reports its own failure, and the grid keeps its previous statement when
    // the ledger could not be read.
    if (read.failure) {
      dialogs::error(window_, db::errorText(*read.failure));
      continue;
    }
    RecordGrid *grid = s == Statement::TrialBalance      ? trialbalanceTable
                       : s == Statement::IncomeStatement ? incomestatementTable
                                                         : balancesheetTable;
    const bool built = op::fill(window_, grid, [&](RowSink &rows) {
      switch (s) {
      case Statement::TrialBalance:
        statements::writeTrialBalance(period, figures->trialBalance, rows);
        break;
      case Statement::IncomeStatement:
        statements::writeIncomeStatement(period, figures->incomeStatement, rows);
        break;
      case Statement::BalanceSheet:
        statements::writeBalanceSheet(period, figures->balanceSheet, rows);
        break;
      }
    });
    if (built)
      shown_[static_cast<int>(s)] = period;
  }
}

void financereportClass::search() {
  const std::optional<statements::Period> chosen = chosenPeriod();
  if (!chosen) {
    dialogs::error(window_, dialogs::kSearchRequired);
    return;
  }
  build(*chosen, {Statement::TrialBalance, Statement::IncomeStatement, Statement::BalanceSheet});
}

void financereportClass::showTrialbalance() { build(currentPeriod(), {Statement::TrialBalance}); }

void financereportClass::showIncomestatement() {
  build(currentPeriod(), {Statement::IncomeStatement});
}

void financereportClass::showBalanceSheet() { build(currentPeriod(), {Statement::BalanceSheet}); }

void financereportClass::save_treeview_to_excel(RecordGrid *grid) {
  ::save_treeview_to_excel(grid, window_, status_label);
}

report::Report financereportClass::reportOf(RecordGrid *grid) const {
  using report::Align;
  // A statement never built (its first read failed) has no period to name.
  const auto period = [](const statements::Period &p) {
    return p.to.empty() ? QString() : report::periodText(p.from, p.to);
  };
  const RecordModel &m = *grid->records();
  if (grid == trialbalanceTable) {
    const statements::Period &p = shown_[static_cast<int>(Statement::TrialBalance)];
    return {QStringLiteral("Trial Balance"), period(p),
            report::columnsOf(m, {Align::Text, Align::Mixed, Align::Figures}), &m.table()};
  }
  if (grid == incomestatementTable) {
    const statements::Period &p = shown_[static_cast<int>(Statement::IncomeStatement)];
    return {QStringLiteral("Income Statement"), period(p),
            report::columnsOf(m, {Align::Text, Align::Figures, Align::Figures, Align::Figures}),
            &m.table()};
  }
  const statements::Period &p = shown_[static_cast<int>(Statement::BalanceSheet)];
  return {QStringLiteral("Balance Sheet"), p.to.empty() ? QString() : report::asAtText(p.to),
          report::columnsOf(m, {Align::Text, Align::Figures, Align::Figures, Align::Figures}),
          &m.table()};
}

void financereportClass::print(RecordGrid *grid) { print_reports(window_, {reportOf(grid)}); }

void financereportClass::save_pdf(RecordGrid *grid) {
  save_reports_pdf(window_, status_label, {reportOf(grid)});
}

void financereportClass::print_all() {
  print_reports(window_, {reportOf(trialbalanceTable), reportOf(incomestatementTable),
                          reportOf(balancesheetTable)});
}

void financereportClass::save_pdf_all() {
  save_reports_pdf(
      window_, status_label,
      {reportOf(trialbalanceTable), reportOf(incomestatementTable), reportOf(balancesheetTable)});
}

void financereportClass::get_input(const QString &key) { calculator->get_input(key); }
void financereportClass::clear_cal() { calculator->clear_cal(); }
void financereportClass::perform_cal() { calculator->perform_cal(); }
void financereportClass::update_date_time() { frame_->update_date_time(); }
void financereportClass::logout() { frame_->logout(); }
