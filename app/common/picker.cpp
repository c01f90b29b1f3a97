#include "picker.h"

#include "accounts.h"
#include "db.h"
#include "dialogs.h"
#include "form.h"
#include "frame.h"
#include "grid.h"
#include "op.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string>

AccountPicker::AccountPicker(const QString &gridName, QWidget *window, QWidget *parent)
    : QObject(parent), title(frame::titleBar(QStringLiteral("All Accounts"), parent)),
      heading(frame::greenCaption(QStringLiteral("Search Account | By Name"), parent)),
      var_search(form::entry(QStringLiteral("var_search"), parent)),
      caption(form::caption(QStringLiteral("Account Name"), var_search, parent)),
      btn_search(form::button(QStringLiteral("btn_search"), QStringLiteral("Search"), parent)),
      btn_show(form::button(QStringLiteral("btn_show"), QStringLiteral("Show All"), parent)),
      grid(new RecordGrid(gridName, gridColumns(accounts::picker::kList), parent)),
      window_(window) {
  // The names take the rest of the panel, so no sideways scrollbar covers the last row.
  grid->horizontalHeader()->setStretchLastSection(true);
  grid->setAccessibleName(QStringLiteral("All Accounts"));
  connect(btn_search, &QPushButton::clicked, this, &AccountPicker::search);
  connect(var_search, &QLineEdit::returnPressed, this, &AccountPicker::search);
  connect(btn_show, &QPushButton::clicked, this, &AccountPicker::show);
}

void AccountPicker::show() {
  RecordTable rows;
  if (op::read(window_, [&](SQLite::Database &conn) { accounts::picker::all(conn, rows); }))
    grid->records()->replace(std::move(rows));
}

void AccountPicker::search() {
  const std::string text = db::utf8(var_search->text());
  if (text.empty()) {
    dialogs::error(window_, dialogs::kSearchRequired);
    return;
  }
  op::fillOrNone(window_, grid, [&](SQLite::Database &conn, RowSink &rows) {
    accounts::picker::byName(conn, text, rows);
  });
}
