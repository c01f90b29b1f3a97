#include "remove.h"

#include "backup.h"
#include "dialogs.h"
#include "form.h"
#include "frame.h"
#include "grid.h"
#include "op.h"
#include "removal.h"
#include "style.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdint>
#include <memory>

namespace {

QString keptText(std::int64_t kept) {
  return kept == 1 ? QStringLiteral("1 line posted since the list was read was kept.")
                   : QStringLiteral("%1 lines posted since the list was read were kept.").arg(kept);
}

const QString kNotReadWhole =
    QStringLiteral("The list was not read to its end; Remove deletes nothing until it is.");

const QString kReadingEvery = QStringLiteral("Reading every line of the ledger");

} // namespace

removeClass::removeClass(QWidget *window) : QObject(window), window_(window) {
  frame::applyPopup(window);
  QVBoxLayout *layout = frame::popupColumn(window, 8);
  layout->addWidget(frame::titleBar(
      QStringLiteral("Remove all gl transactions except Chart of Account"), window));

  auto *warning = new QLabel(QStringLiteral("Please backup your data before remove"), window);
  warning->setObjectName(QStringLiteral("lbl_warning"));
  warning->setAlignment(Qt::AlignCenter);
  warning->setStyleSheet(QStringLiteral("color: %1; font-size: %2pt; font-weight: bold;")
                             .arg(QLatin1String(style::kWarning))
                             .arg(style::kEmphasisPt));
  layout->addWidget(warning);

  btn_remove = form::button(QStringLiteral("btn_remove"), QStringLiteral("Remove"), window);
  btn_remove->setMinimumWidth(140);
  layout->addWidget(btn_remove, 0, Qt::AlignHCenter);

  // Where the grid stands, so that a list cut short is not taken for the whole ledger.
  lbl_unread = new QLabel(kNotReadWhole, window);
  lbl_unread->setObjectName(QStringLiteral("lbl_unread"));
  lbl_unread->setStyleSheet(
      QStringLiteral("color: %1; font-weight: bold;").arg(QLatin1String(style::kWarning)));
  lbl_unread->hide();
  layout->addWidget(lbl_unread);
  layout->addWidget(buildGrid());
  setTabOrder();

  connect(btn_remove, &QPushButton::clicked, this, &removeClass::remove);

  show();
  btn_remove->setFocus(Qt::OtherFocusReason);
}

QWidget *removeClass::buildGrid() {
  transactionTable =
      new RecordGrid(QStringLiteral("transactionTable"), gridColumns(removal::kColumns), window_);
  return transactionTable;
}

void removeClass::setTabOrder() { form::chainTabs({btn_remove, transactionTable}); }

bool removeClass::show() {
  // With the totals kept, the list reads only the pages on screen; a file without them (or with
  // totals marked stale) is read whole, as it always was.
  removal::Pages pages;
  std::int64_t total = 0;
  if (!op::read(window_, [&](SQLite::Database &conn) {
        pages = removal::listPages(conn);
        if (!pages.rows)
          total = removal::lineCount(conn);
      })) {
    lbl_unread->setVisible(!listedWhole_);
    return listedWhole_;
  }
  if (pages.rows) {
    listedUpTo_ = pages.upTo;
    listedWhole_ = true;
    transactionTable->records()->replace(std::move(pages.rows));
    lbl_unread->setVisible(false);
    return true;
  }
  // A long ledger takes a moment to list: its progress shows, and Cancel keeps the list as it
  // was, and so what Remove would delete. After a failure the grid shows the rows read before
  // it, if any; such a list bounds nothing.
  bool shownAfresh = false;
  const QMetaObject::Connection reset =
      connect(transactionTable->records(), &QAbstractItemModel::modelReset, this,
              [&shownAfresh] { shownAfresh = true; });
  std::optional<long long> largest;
  const bool listed = op::fill(window_, transactionTable, op::Progress{kReadingEvery, total},
                               [&largest](SQLite::Database &conn, RowSink &rows) {
                                 largest = removal::allLines(conn, rows);
                               });
  disconnect(reset);
  if (listed) {
    listedUpTo_ = largest;
    listedWhole_ = true;
  } else if (shownAfresh) {
    listedUpTo_.reset();
    listedWhole_ = false;
  }
  // A Cancel after a whole list keeps it, and what Remove deletes.
  lbl_unread->setVisible(!listedWhole_);
  return listedWhole_;
}

void removeClass::remove() {
  // Remove deletes what the list holds, so a list cut short is read again first, to be seen
  // before the question.
  if (!listedWhole_ && !show()) {
    dialogs::error(window_, kNotReadWhole);
    return;
  }
  if (!dialogs::confirm(window_, QStringLiteral("Are you sure to remove?")))
    return;
  // The removal cannot be undone; the copy is the way back, and going on without it is the
  // user's choice. Cancel while it is made removes nothing.
  const backup::Outcome copy = backup::takeShown(window_, "removal");
  if (copy.cancelled)
    return;
  if (copy.failure && !dialogs::confirm(window_, backup::kFailedText + *copy.failure +
                                                     QStringLiteral(". Remove every line without a "
                                                                    "copy?")))
    return;
  std::int64_t kept = 0;
  if (!op::write(window_,
                 [&](SQLite::Database &conn) { kept = removal::removeListed(conn, listedUpTo_); }))
    return;
  // The list shows lines that are gone now: a Cancel of the new one must not keep it.
  listedWhole_ = false;
  listedUpTo_.reset();
  transactionTable->records()->replace(RecordTable());
  show();
  if (kept > 0)
    dialogs::info(window_, dialogs::kInfoTitle, keptText(kept));
}
