#include "remove.h"

#include "busy.h"
#include "db.h"
#include "dialogs.h"
#include "form.h"
#include "frame.h"
#include "grid.h"
#include "style.h"
#include "totals.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace sql {
// Lines within one date come in no fixed order. The unary plus keeps SQLite off the date
// index: fetching every line through it, in the index's order, costs more on a long ledger
// than one sort of the whole table.
constexpr const char *show =
    "SELECT ac_id, ac_name, date, description, amount FROM gl_tran ORDER BY +date DESC";
// The AUTOINCREMENT mark in sqlite_sequence survives the delete, so the line numbering
// continues after the removal.
constexpr const char *remove = "DELETE FROM gl_tran";
} // namespace sql

namespace {

void allLines(RowSink &sink) {
  SQLite::Database conn = db::open();
  SQLite::Statement q(conn, sql::show);
  db::copyRows(q, sink);
}

/// All or nothing: a failure part-way rolls every line back.
void removeAllLines() {
  SQLite::Database conn = db::open();
  SQLite::Transaction tx(conn, SQLite::TransactionBehavior::IMMEDIATE);
  // SQLite frees a whole table's pages at once only while no DELETE trigger would fire: a million
  // lines in half a second, against 1.6 s line by line through the table and its three indexes
  // and 5.7 s with the totals' triggers running for each. So the totals' own triggers are left
  // out of this one delete of every line and the totals emptied with it. A trigger of anyone
  // else's on gl_tran still fires for each line, and the totals then follow line by line.
  const bool ownTriggersOnly = totals::onlyOwnTriggers(conn);
  const bool keptTotals = totals::present(conn);
  if (ownTriggersOnly)
    totals::suspendTriggers(conn);
  conn.exec(sql::remove);
  if (ownTriggersOnly && keptTotals)
    totals::clear(conn);
  tx.commit();
}

} // namespace

removeClass::removeClass(QWidget *window) : QObject(window), window_(window) {
  frame::applyPopup(window);
  auto *layout = new QVBoxLayout(window);
  layout->setContentsMargins(10, 6, 10, 16);
  layout->setSpacing(8);
  layout->addWidget(frame::titleBar(
      QStringLiteral("Remove all gl transactions except Chart of Account"), window));

  auto *warning = new QLabel(QStringLiteral("Please backup your data before remove"), window);
  warning->setObjectName(QStringLiteral("lbl_warning"));
  warning->setAlignment(Qt::AlignCenter);
  warning->setStyleSheet(QStringLiteral("color: %1; font-size: %2pt; font-weight: bold;")
                             .arg(QLatin1String(style::kWarning))
                             .arg(style::kEmphasisPt));
  layout->addWidget(warning);

  btn_remove_ = form::button(QStringLiteral("btn_remove"), QStringLiteral("Remove"), window);
  btn_remove_->setMinimumWidth(140);
  layout->addWidget(btn_remove_, 0, Qt::AlignHCenter);

  buildGrid();
  QWidget::setTabOrder(btn_remove_, transactionTable_);

  connect(btn_remove_, &QPushButton::clicked, this, &removeClass::remove);

  show();
  btn_remove_->setFocus(Qt::OtherFocusReason);
}

void removeClass::buildGrid() {
  transactionTable_ =
      new RecordGrid(QStringLiteral("transactionTable"),
                     {{QStringLiteral("ac_id"), QStringLiteral("Account Code"), 120},
                      {QStringLiteral("ac_name"), QStringLiteral("Name"), 240},
                      {QStringLiteral("date"), QStringLiteral("Date"), 100},
                      {QStringLiteral("description"), QStringLiteral("Description"), 400},
                      {QStringLiteral("amount"), QStringLiteral("Amount"), 140}},
                     window_);
  window_->layout()->addWidget(transactionTable_);
}

void removeClass::show() {
  QString failure;
  {
    BusyCursor busy; // a long ledger takes a moment to list
    try {
      RecordModel &model = *transactionTable_->records();
      // One model reset for the whole fill; rows read before a failure stay listed.
      RecordModel::Batch batch(model);
      model.clear();
      allLines(model);
    } catch (const std::exception &e) {
      failure = db::errorText(e);
    }
  }
  if (!failure.isEmpty())
    dialogs::error(window_, failure);
}

void removeClass::remove() {
  if (!dialogs::confirm(window_, QStringLiteral("Are you sure to remove?")))
    return;
  QString failure;
  {
    BusyCursor busy;
    try {
      removeAllLines();
    } catch (const std::exception &e) {
      failure = db::errorText(e);
    }
  }
  if (!failure.isEmpty()) {
    dialogs::error(window_, failure);
    return;
  }
  show();
}
