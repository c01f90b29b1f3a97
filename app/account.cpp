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

  QStringList masters;
  for (const std::string &choice : journal::masterChoices())
    masters.append(db::fromUtf8(choice));
  var_masterac = form::dropDown(QStringLiteral("var_masterac"), masters, p);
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
      new RecordGrid(QStringLiteral("TransactionTable"), gridColumns(journal::kLineColumns), w);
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
  UnbalanceTable =
      new RecordGrid(QStringLiteral("UnbalanceTable"), gridColumns(journal::kUnbalancedColumns), w);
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
  return {
      .acId = db::utf8(var_ac_code->text()),
      .acName = db::utf8(var_ac_name->text()),
      .year = db::utf8(var_year->text()),
      .month = db::utf8(var_month->currentText()),
      .day = db::utf8(var_day->currentText()),
      .jrNo = db::utf8(var_jrno->text()),
      .amount = numbers::amountText(numbers::readAmount(db::utf8(var_amount->text())).value()),
      .description = db::utf8(var_desc->text()),
  };
}

void accountClass::add() {
  if (!validate())
    return;
  const journal::Line line = formLine();
  const double amount = numbers::readAmount(db::utf8(var_amount->text())).value();
  const std::optional<std::string> master =
      journal::masterCode(db::utf8(var_masterac->currentText()));
  journal::PairResult result = journal::PairResult::Posted;
  if (!op::write(window_, [&](SQLite::Database &conn) {
        if (master)
          result = journal::postPair(conn, line, amount, *master);
        else
          journal::postLine(conn, line);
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
  Guarded result = Guarded::Done;
  if (!op::write(window_, [&](SQLite::Database &conn) {
        result = journal::updateLine(conn, id, line, selectedShown_);
      }))
    return;
  // Refused: the form keeps what was typed, so the correction can be made again.
  if (!op::told(window_, result, {kUpdated, kLineGone, dialogs::kChangedElsewhere})) {
    if (result == Guarded::Missing)
      lineGone();
    return;
  }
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
  Guarded result = Guarded::Done;
  if (!op::write(window_, [&](SQLite::Database &conn) {
        result = journal::deleteLine(conn, id, selectedShown_);
      }))
    return;
  if (result == Guarded::Missing) {
    dialogs::error(window_, kLineGone);
    lineGone();
    return;
  }
  if (result == Guarded::Changed) { // corrected elsewhere: the correction stays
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
  using namespace journal;
  bool ok = false;
  const long long id = texts.value(LineId).toLongLong(&ok);
  if (!ok)
    return;
  selected_ = id;
  // What Update requires to be still stored: the row's exact texts, NULL kept apart from the
  // empty text (which the form cannot show).
  const RecordTable &table = TransactionTable->records()->table();
  const auto shown = [&](LineColumn col) {
    return table.value(static_cast<std::size_t>(row), static_cast<std::size_t>(col));
  };
  selectedShown_ = {.date = shown(LineDate),
                    .jrNo = shown(LineJrNo),
                    .acId = shown(LineAcId),
                    .acName = shown(LineAcName),
                    .description = shown(LineDescription),
                    .amount = shown(LineAmount)};
  const QString date = texts.value(LineDate);
  var_year->setText(date.mid(0, 4));
  form::choose(var_month, date.mid(4, 2));
  form::choose(var_day, date.mid(6, 2));
  var_jrno->setText(texts.value(LineJrNo));
  var_ac_code->setText(texts.value(LineAcId));
  var_ac_name->setText(texts.value(LineAcName));
  var_desc->setText(texts.value(LineDescription));
  var_amount->setText(texts.value(LineAmount));
  buttons.setMode(Mode::Editing);
}

void accountClass::show() { picker->show(); }

void accountClass::search() { picker->search(); }

void accountClass::get_data(int, const QStringList &texts) {
  var_ac_code->setText(texts.value(1));
  var_ac_name->setText(texts.value(2));
}

void accountClass::showTransaction() {
  const std::string key =
      journal::listKey(db::utf8(var_year->text()), db::utf8(var_month->currentText()),
                       db::utf8(var_day->currentText()));
  std::optional<long long> widest;
  if (!op::fill(window_, TransactionTable, [&](SQLite::Database &conn, RowSink &rows) {
        journal::transactionList(conn, key, rows);
        widest = journal::largestId(conn);
      }))
    return;
  fitKeyColumns(widest);
}

void accountClass::fitKeyColumns(std::optional<long long> widestId) {
  TransactionTable->fitColumn(journal::LineId, widestId ? QString::number(*widestId) : QString());
  TransactionTable->fitColumn(journal::LineJrNo);
}

void accountClass::showall() {
  var_filter->clear();
  showTransaction();
}

void accountClass::filter() {
  const std::string text = db::utf8(var_filter->text());
  if (text.empty()) {
    dialogs::error(window_, dialogs::kFilterRequired);
    return;
  }
  std::optional<long long> widest;
  if (!op::fillOrNone(window_, TransactionTable, [&](SQLite::Database &conn, RowSink &rows) {
        journal::linesMatchingDate(conn, text, rows);
        widest = journal::largestId(conn);
      }))
    return;
  fitKeyColumns(widest);
  showbalance();
}

void accountClass::showbalance() {
  std::string caption;
  if (op::read(window_, [&](SQLite::Database &conn) {
        caption = journal::balanceCaption(journal::balance(conn));
      }))
    lbl_balance->setText(db::fromUtf8(caption));
}

void accountClass::checkunbalance() {
  RecordTable rows;
  bool anyLine = false;
  if (!op::read(window_,
                [&](SQLite::Database &conn) { anyLine = journal::unbalancedDates(conn, rows); }))
    return;
  if (!anyLine) {
    dialogs::info(window_, dialogs::kInfoTitle, dialogs::kNoRecord);
    return;
  }
  UnbalanceTable->records()->replace(std::move(rows));
}

void accountClass::get_data_checkunbalance(int, const QStringList &texts) {
  var_filter->setText(texts.value(journal::UnbalancedDate));
}

void accountClass::update_date_time() { frame_->update_date_time(); }

void accountClass::logout() { frame_->logout(); }
