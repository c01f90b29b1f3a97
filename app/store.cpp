#include "store.h"

#include "busy.h"
#include "db.h"
#include "dialogs.h"
#include "form.h"
#include "frame.h"
#include "grid.h"

#include <SQLiteCpp/Transaction.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

#include <limits>

namespace sql {
constexpr const char *show =
    "SELECT sid, store_name, license, no_majikan_e, address FROM storeinfo ORDER BY sid";
// The key's integer affinity makes the bound text compare as a number: "100" finds store 100,
// "10" and letters find nothing.
constexpr const char *search =
    "SELECT sid, store_name, license, no_majikan_e, address FROM storeinfo WHERE sid = ?";
// Only while the store holds what the row click loaded (IS: NULL matches NULL).
constexpr const char *update = "UPDATE storeinfo SET store_name = ?, license = ?, address = ?,"
                               " no_majikan_e = ? WHERE sid = ? AND store_name IS ?"
                               " AND license IS ? AND address IS ? AND no_majikan_e IS ?";
constexpr const char *storeExists = "SELECT EXISTS (SELECT 1 FROM storeinfo WHERE sid = ?)";
} // namespace sql

namespace {

using Value = std::optional<std::string>;

struct StoreDetails {
  Value name;
  Value license;
  Value majikanE;
  Value address;
};

// --- data ---------------------------------------------------------------------------------

void readStores(RowSink &sink) {
  SQLite::Database conn = db::open();
  SQLite::Statement q(conn, sql::show);
  db::copyRows(q, sink);
}

void findStore(const QString &storeId, RowSink &sink) {
  SQLite::Database conn = db::open();
  SQLite::Statement q(conn, sql::search);
  q.bind(1, db::utf8(storeId));
  db::copyRows(q, sink);
}

enum class Outcome { Updated, NoSuchStore, Changed };

/// Writes `d` to the store, but only while it still holds `loaded`.
Outcome updateStore(const QString &storeId, const StoreDetails &d, const StoreDetails &loaded) {
  SQLite::Database conn = db::open();
  SQLite::Transaction tx(conn, SQLite::TransactionBehavior::IMMEDIATE);
  SQLite::Statement q(conn, sql::update);
  int i = 1;
  for (const Value *v : {&d.name, &d.license, &d.address, &d.majikanE})
    db::bindValue(q, i++, *v);
  q.bind(i++, db::utf8(storeId));
  for (const Value *v : {&loaded.name, &loaded.license, &loaded.address, &loaded.majikanE})
    db::bindValue(q, i++, *v);
  if (q.exec() > 0) {
    tx.commit();
    return Outcome::Updated;
  }
  SQLite::Statement exists(conn, sql::storeExists);
  exists.bind(1, db::utf8(storeId));
  exists.executeStep();
  return exists.getColumn(0).getInt() ? Outcome::Changed : Outcome::NoSuchStore;
}

// --- screen -------------------------------------------------------------------------------

// Grid columns, in the order of the statements above.
enum Column { ColStoreId, ColName, ColLicense, ColMajikanE, ColAddress };

QLineEdit *textEntry(const QString &var, QWidget *parent, bool readOnly = false) {
  QLineEdit *e = form::entry(var, parent, readOnly);
  e->setMaxLength(std::numeric_limits<int>::max()); // a long stored text must come back whole
  return e;
}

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
  auto *layout = new QVBoxLayout(window);
  layout->setContentsMargins(10, 6, 10, 16);
  layout->setSpacing(10);
  layout->addWidget(frame::titleBar(QStringLiteral("Store Details"), window));
  auto *columns = new QHBoxLayout;
  columns->setContentsMargins(0, 0, 0, 0);
  columns->setSpacing(16);
  auto *left = new QWidget(window);
  left->setFixedWidth(430);
  auto *right = new QWidget(window);
  columns->addWidget(left, 0, Qt::AlignTop);
  columns->addWidget(right, 1);
  layout->addLayout(columns, 1);
  buildForm(left);
  buildSearch(right);
  chainTabOrder();

  connect(btn_update_, &QPushButton::clicked, this, &storeClass::update);
  connect(btn_clear_, &QPushButton::clicked, this, &storeClass::clear);
  connect(btn_search_, &QPushButton::clicked, this, &storeClass::search);
  connect(var_searchtxt_, &QLineEdit::returnPressed, this, &storeClass::search);
  connect(StoreTable_, &RecordGrid::rowChosen, this, &storeClass::get_data);

  var_name_->setFocus(); // the first field that can be typed into
  show();
}

void storeClass::buildForm(QWidget *left) {
  auto *g = new QGridLayout(left);
  g->setContentsMargins(0, 0, 0, 0);
  g->setHorizontalSpacing(10);
  g->setVerticalSpacing(10);
  var_store_id_ = textEntry(QStringLiteral("var_store_id"), left, true);
  var_name_ = textEntry(QStringLiteral("var_name"), left);
  var_license_ = textEntry(QStringLiteral("var_license"), left);
  var_majikan_e_no_ = textEntry(QStringLiteral("var_majikan_e_no"), left);
  txt_store_address_ = new QPlainTextEdit(left);
  txt_store_address_->setObjectName(QStringLiteral("txt_store_address"));
  txt_store_address_->setTabChangesFocus(true); // Tab leaves the box, Enter starts a new line
  txt_store_address_->setFixedHeight(150);

  g->addWidget(form::caption(QStringLiteral("Store ID"), var_store_id_, left), 0, 0);
  g->addWidget(var_store_id_, 0, 1, 1, 3);
  g->addWidget(form::caption(QStringLiteral("Name"), var_name_, left), 1, 0);
  g->addWidget(var_name_, 1, 1, 1, 3);
  g->addWidget(form::caption(QStringLiteral("License No"), var_license_, left), 2, 0);
  g->addWidget(var_license_, 2, 1);
  g->addWidget(form::caption(QStringLiteral("Majikan E No"), var_majikan_e_no_, left), 2, 2);
  g->addWidget(var_majikan_e_no_, 2, 3);
  g->addWidget(form::caption(QStringLiteral("Address"), txt_store_address_, left), 3, 0,
               Qt::AlignTop);
  g->addWidget(txt_store_address_, 3, 1, 1, 3);

  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btn_update_ = form::button(QStringLiteral("btn_update"), QStringLiteral("Update"), left);
  btn_clear_ = form::button(QStringLiteral("btn_clear"), QStringLiteral("Clear"), left);
  for (QPushButton *b : {btn_update_, btn_clear_}) {
    b->setMinimumWidth(100);
    buttons->addWidget(b);
  }
  g->addLayout(buttons, 4, 0, 1, 4);
  g->setColumnStretch(1, 1);
  g->setColumnStretch(3, 1);
}

void storeClass::buildSearch(QWidget *right) {
  auto *v = new QVBoxLayout(right);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  auto *row = new QHBoxLayout;
  var_searchtxt_ = textEntry(QStringLiteral("var_searchtxt"), right);
  var_searchtxt_->setAccessibleDescription(QStringLiteral("Search for a store by its ID"));
  btn_search_ = form::button(QStringLiteral("btn_search"), QStringLiteral("Search"), right);
  row->addWidget(form::caption(QStringLiteral("Store ID"), var_searchtxt_, right));
  row->addWidget(var_searchtxt_, 1);
  row->addWidget(btn_search_);
  v->addLayout(row);

  StoreTable_ =
      new RecordGrid(QStringLiteral("StoreTable"),
                     {{QStringLiteral("sid"), QStringLiteral("Store ID."), 70},
                      {QStringLiteral("store_name"), QStringLiteral("Store Name"), 150},
                      {QStringLiteral("license"), QStringLiteral("Store License"), 105},
                      {QStringLiteral("no_majikan_e"), QStringLiteral("Majikan E No"), 105},
                      {QStringLiteral("address"), QStringLiteral("Address"), 125}},
                     right);
  StoreTable_->setAccessibleName(QStringLiteral("Store Details"));
  StoreTable_->setTabKeyNavigation(false); // Tab leaves the grid; arrows move in it
  v->addWidget(StoreTable_, 1);
}

void storeClass::chainTabOrder() {
  QWidget *const order[] = {var_store_id_,      var_name_,   var_license_, var_majikan_e_no_,
                            txt_store_address_, btn_update_, btn_clear_,   var_searchtxt_,
                            btn_search_,        StoreTable_};
  for (std::size_t i = 1; i < std::size(order); ++i)
    QWidget::setTabOrder(order[i - 1], order[i]);
}

bool storeClass::loadAll(RecordTable &rows) {
  try {
    BusyCursor busy;
    readStores(rows);
    return true;
  } catch (const std::exception &e) {
    dialogs::reportError(window_, e);
    return false;
  }
}

QString storeClass::fieldText(Field f) const {
  switch (f) {
  case Name:
    return var_name_->text();
  case License:
    return var_license_->text();
  case MajikanE:
    return var_majikan_e_no_->text();
  case Address:
  case FieldCount:
    break;
  }
  return addressText(txt_store_address_);
}

void storeClass::show() {
  RecordTable rows;
  if (loadAll(rows))
    StoreTable_->records()->replace(std::move(rows));
}

void storeClass::update() {
  const QString storeId = var_store_id_->text();
  if (storeId.isEmpty()) {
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
  const StoreDetails details{written[Name].stored, written[License].stored,
                             written[MajikanE].stored, written[Address].stored};
  const StoreDetails loaded{loaded_[Name].stored, loaded_[License].stored, loaded_[MajikanE].stored,
                            loaded_[Address].stored};
  try {
    Outcome outcome = Outcome::Updated;
    {
      BusyCursor busy;
      outcome = updateStore(storeId, details, loaded);
    }
    if (outcome == Outcome::NoSuchStore) {
      dialogs::error(window_, QStringLiteral("Invalid Store ID."));
      return;
    }
    if (outcome == Outcome::Changed) { // the form keeps what was typed
      dialogs::error(window_, dialogs::kChangedElsewhere);
      return;
    }
  } catch (const std::exception &e) {
    dialogs::reportError(window_, e);
    return;
  }
  loaded_ = written;
  dialogs::success(window_, QStringLiteral("Store Info Updated Successfully"));
  show();
}

void storeClass::clear() {
  RecordTable rows;
  if (!loadAll(rows))
    return;
  for (QLineEdit *e : {var_store_id_, var_name_, var_license_, var_majikan_e_no_, var_searchtxt_})
    e->clear();
  txt_store_address_->clear();
  loaded_ = {};
  StoreTable_->records()->replace(std::move(rows));
}

void storeClass::search() {
  const QString storeId = var_searchtxt_->text();
  if (storeId.isEmpty()) {
    dialogs::error(window_, QStringLiteral("Store ID. should be required"));
    return;
  }
  RecordTable rows;
  try {
    BusyCursor busy;
    findStore(storeId, rows);
  } catch (const std::exception &e) {
    dialogs::reportError(window_, e);
    return;
  }
  if (rows.rowCount() == 0) {
    dialogs::error(window_, QStringLiteral("No record found"));
    return;
  }
  StoreTable_->records()->replace(std::move(rows));
}

void storeClass::get_data(int row, const QStringList &texts) {
  if (texts.size() <= ColAddress)
    return;
  const RecordTable &table = StoreTable_->records()->table();
  const auto stored = [&](Column c) {
    return table.value(static_cast<std::size_t>(row), static_cast<std::size_t>(c));
  };
  var_store_id_->setText(texts[ColStoreId]);
  var_name_->setText(texts[ColName]);
  var_license_->setText(texts[ColLicense]);
  var_majikan_e_no_->setText(texts[ColMajikanE]);
  txt_store_address_->setPlainText(texts[ColAddress]);
  loaded_[Name] = {stored(ColName), var_name_->text()};
  loaded_[License] = {stored(ColLicense), var_license_->text()};
  loaded_[MajikanE] = {stored(ColMajikanE), var_majikan_e_no_->text()};
  loaded_[Address] = {stored(ColAddress), addressText(txt_store_address_)};
}
