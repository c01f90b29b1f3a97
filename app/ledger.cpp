#include "ledger.h"

#include "calculator.h"
#include "db.h"
#include "dialogs.h"
#include "export.h"
#include "form.h"
#include "frame.h"
#include "grid.h"
#include "ledgeraccount.h"
#include "op.h"
#include "picker.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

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
  TransactionTable =
      new RecordGrid(QStringLiteral("TransactionTable"), gridColumns(ledger::kColumns), panel);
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
  return ledger::period(db::utf8(var_year->text()), db::utf8(var_month->currentText()),
                        db::utf8(var_yearto->text()), db::utf8(var_monthto->currentText()));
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
  if (!op::read(window_,
                [&](SQLite::Database &conn) { pages = ledger::accountPages(conn, code, *period); }))
    return;
  const bool paged = pages != nullptr;
  if (paged)
    TransactionTable->records()->replace(std::move(pages));
  if (paged || op::fill(window_, TransactionTable, [&](SQLite::Database &conn, RowSink &rows) {
        ledger::accountLedger(conn, code, *period, rows);
      })) {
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
  const std::string typed = db::utf8(text);
  if (op::fillOrNone(window_, TransactionTable, [&](SQLite::Database &conn, RowSink &rows) {
        ledger::linesByDate(conn, typed, rows);
      })) {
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
