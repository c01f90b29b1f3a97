#include "store.h"

#include "db.h"
#include "dialogs.h"
#include "form.h"
#include "frame.h"
#include "grid.h"
#include "op.h"
#include "storedetails.h"

#include <SQLiteCpp/Database.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

/// The Address box's text with its line breaks as "\n" and every other character as typed
/// (toPlainText() would turn a non-breaking space into a plain one).
QString addressText(const QPlainTextEdit *box) {
  QString t = box->document()->toRawText();
  t.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  return t;
}

} // namespace

storeClass::storeClass(QWidget *window) : QObject(window), window_(window) {
  frame::applyPopup(window);
  // The first field holds the focus, so the window itself need not be a Tab stop.
  window->setFocusPolicy(Qt::NoFocus);
  QVBoxLayout *layout = frame::popupColumn(window, 10);
  layout->addWidget(frame::titleBar(QStringLiteral("Store Details"), window));
  auto *columns = new QHBoxLayout;
  columns->setContentsMargins(0, 0, 0, 0);
  columns->setSpacing(16);
  columns->addWidget(buildForm(), 0, Qt::AlignTop);
  columns->addWidget(buildSearch(), 1);
  layout->addLayout(columns, 1);
  setTabOrder();

  connect(btn_update, &QPushButton::clicked, this, &storeClass::update);
  connect(btn_clear, &QPushButton::clicked, this, &storeClass::clear);
  connect(btn_search, &QPushButton::clicked, this, &storeClass::search);
  connect(var_searchtxt, &QLineEdit::returnPressed, this, &storeClass::search);
  connect(StoreTable, &RecordGrid::rowChosen, this, &storeClass::get_data);

  var_name->setFocus(); // the first field that can be typed into
  show();
}

QWidget *storeClass::buildForm() {
  auto *left = new QWidget(window_);
  left->setFixedWidth(430);
  auto *g = new QGridLayout(left);
  g->setContentsMargins(0, 0, 0, 0);
  g->setHorizontalSpacing(10);
  g->setVerticalSpacing(10);
  var_store_id = form::entry(QStringLiteral("var_store_id"), left, true);
  var_name = form::entry(QStringLiteral("var_name"), left);
  var_license = form::entry(QStringLiteral("var_license"), left);
  var_majikan_e_no = form::entry(QStringLiteral("var_majikan_e_no"), left);
  txt_store_address = new QPlainTextEdit(left);
  txt_store_address->setObjectName(QStringLiteral("txt_store_address"));
  txt_store_address->setTabChangesFocus(true); // Tab leaves the box, Enter starts a new line
  txt_store_address->setFixedHeight(150);

  g->addWidget(form::caption(QStringLiteral("Store ID"), var_store_id, left), 0, 0);
  g->addWidget(var_store_id, 0, 1, 1, 3);
  g->addWidget(form::caption(QStringLiteral("Name"), var_name, left), 1, 0);
  g->addWidget(var_name, 1, 1, 1, 3);
  g->addWidget(form::caption(QStringLiteral("License No"), var_license, left), 2, 0);
  g->addWidget(var_license, 2, 1);
  g->addWidget(form::caption(QStringLiteral("Majikan E No"), var_majikan_e_no, left), 2, 2);
  g->addWidget(var_majikan_e_no, 2, 3);
  g->addWidget(form::caption(QStringLiteral("Address"), txt_store_address, left), 3, 0,
               Qt::AlignTop);
  g->addWidget(txt_store_address, 3, 1, 1, 3);

  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btn_update = form::button(QStringLiteral("btn_update"), QStringLiteral("Update"), left);
  btn_clear = form::button(QStringLiteral("btn_clear"), QStringLiteral("Clear"), left);
  for (QPushButton *b : {btn_update, btn_clear}) {
    b->setMinimumWidth(100);
    buttons->addWidget(b);
  }
  g->addLayout(buttons, 4, 0, 1, 4);
  g->setColumnStretch(1, 1);
  g->setColumnStretch(3, 1);
  return left;
}

QWidget *storeClass::buildSearch() {
  auto *right = new QWidget(window_);
  auto *v = new QVBoxLayout(right);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  auto *row = new QHBoxLayout;
  var_searchtxt = form::entry(QStringLiteral("var_searchtxt"), right);
  var_searchtxt->setAccessibleDescription(QStringLiteral("Search for a store by its ID"));
  btn_search = form::button(QStringLiteral("btn_search"), QStringLiteral("Search"), right);
  row->addWidget(form::caption(QStringLiteral("Store ID"), var_searchtxt, right));
  row->addWidget(var_searchtxt, 1);
  row->addWidget(btn_search);
  v->addLayout(row);

  StoreTable =
      new RecordGrid(QStringLiteral("StoreTable"), gridColumns(storedetails::kList), right);
  StoreTable->setAccessibleName(QStringLiteral("Store Details"));
  v->addWidget(StoreTable, 1);
  return right;
}

void storeClass::setTabOrder() {
  form::chainTabs({var_store_id, var_name, var_license, var_majikan_e_no, txt_store_address,
                   btn_update, btn_clear, var_searchtxt, btn_search, StoreTable});
}

bool storeClass::loadAll() {
  return op::fill(window_, StoreTable,
                  [](SQLite::Database &conn, RowSink &rows) { storedetails::list(conn, rows); });
}

QString storeClass::fieldText(Field f) const {
  switch (f) {
  case Name: return var_name->text();
  case License: return var_license->text();
  case MajikanE: return var_majikan_e_no->text();
  case Address:
  case FieldCount: break;
  }
  return addressText(txt_store_address);
}

void storeClass::show() { loadAll(); }

void storeClass::update() {
  const std::string storeId = db::utf8(var_store_id->text());
  if (storeId.empty()) {
    dialogs::error(window_, QStringLiteral("Store ID. must be required"));
    return;
  }
  // A field the user left as the row click filled it is written back exactly as it was stored
  // (NULL stays NULL, and line endings the box cannot show stay as they are).
  std::array<Loaded, FieldCount> written;
  for (int f = 0; f < FieldCount; ++f) {
    const QString now = fieldText(static_cast<Field>(f));
    const Loaded &before = loaded_[static_cast<std::size_t>(f)];
    written[static_cast<std::size_t>(f)] = {now == before.shown ? before.stored : db::utf8(now),
                                            now};
  }
  const storedetails::Details details{.name = written[Name].stored,
                                      .license = written[License].stored,
                                      .majikanE = written[MajikanE].stored,
                                      .address = written[Address].stored};
  const storedetails::Details loaded{.name = loaded_[Name].stored,
                                     .license = loaded_[License].stored,
                                     .majikanE = loaded_[MajikanE].stored,
                                     .address = loaded_[Address].stored};
  Guarded outcome = Guarded::Done;
  if (!op::write(window_, [&](SQLite::Database &conn) {
        outcome = storedetails::update(conn, storeId, details, loaded);
      }))
    return;
  // Refused, the form keeps what was typed.
  if (!op::told(window_, outcome,
                {.done = QStringLiteral("Store Info Updated Successfully"),
                 .missing = QStringLiteral("Invalid Store ID."),
                 .changed = dialogs::changedElsewhere(dialogs::Refused::Update,
                                                      dialogs::PickAgain::BySearch)}))
    return;
  loaded_ = written;
  show();
}

void storeClass::clear() {
  if (!loadAll())
    return;
  for (QLineEdit *e : {var_store_id, var_name, var_license, var_majikan_e_no, var_searchtxt})
    e->clear();
  txt_store_address->clear();
  loaded_ = {};
}

void storeClass::search() {
  const std::string storeId = db::utf8(var_searchtxt->text());
  if (storeId.empty()) {
    dialogs::error(window_, QStringLiteral("Store ID. should be required"));
    return;
  }
  op::fillOrNone(window_, StoreTable, [&](SQLite::Database &conn, RowSink &rows) {
    storedetails::find(conn, storeId, rows);
  });
}

void storeClass::get_data(int row, const QStringList &texts) {
  using Col = storedetails::Col;
  if (texts.size() <= Col::Address)
    return;
  const RecordTable &table = StoreTable->records()->table();
  const auto stored = [&](Col c) {
    return table.value(static_cast<std::size_t>(row), static_cast<std::size_t>(c));
  };
  var_store_id->setText(texts[Col::StoreId]);
  var_name->setText(texts[Col::Name]);
  var_license->setText(texts[Col::License]);
  var_majikan_e_no->setText(texts[Col::MajikanE]);
  txt_store_address->setPlainText(texts[Col::Address]);
  loaded_[Name] = {.stored = stored(Col::Name), .shown = var_name->text()};
  loaded_[License] = {.stored = stored(Col::License), .shown = var_license->text()};
  loaded_[MajikanE] = {.stored = stored(Col::MajikanE), .shown = var_majikan_e_no->text()};
  loaded_[Address] = {.stored = stored(Col::Address), .shown = addressText(txt_store_address)};
}
