#include "picker.h"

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

AccountPicker::AccountPicker(const QString &gridName, QWidget *window, QWidget *parent)
    : QObject(parent), title(frame::titleBar(QStringLiteral("All Accounts"), parent)),
      heading(frame::greenCaption(QStringLiteral("Search Account | By Name"), parent)),
      var_search(form::entry(QStringLiteral("var_search"), parent)),
      caption(form::caption(QStringLiteral("Account Name"), var_search, parent)),
      btn_search(form::button(QStringLiteral("btn_search"), QStringLiteral("Search"), parent)),
      btn_show(form::button(QStringLiteral("btn_show"), QStringLiteral("Show All"), parent)),
      grid(new RecordGrid(gridName,
                          {{QStringLiteral("id"), QStringLiteral("ID"), 24},
                           {QStringLiteral("ac_id"), QStringLiteral("A/c Code"), 68},
                           {QStringLiteral("ac_name"), QStringLiteral("Name"), 150}},
                          parent)),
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
  if (op::run(window_, [&] { db::allAccounts(rows); }))
    grid->records()->replace(std::move(rows));
}

void AccountPicker::search() {
  const QString text = var_search->text();
  if (text.isEmpty()) {
    dialogs::error(window_, dialogs::kSearchRequired);
    return;
  }
  op::fillOrNone(window_, grid, [&](RowSink &rows) { db::accountsByName(text, rows); });
}
