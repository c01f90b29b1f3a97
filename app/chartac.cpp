#include "chartac.h"

#include "db.h"
#include "dialogs.h"
#include "form.h"
#include "frame.h"
#include "grid.h"
#include "op.h"

#include <SQLiteCpp/Database.h>

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>
#include <string>
#include <vector>

namespace {

using form::SearchBy;
/// The search-by list: each entry names one of the chart's searchable columns.
constexpr SearchBy kSearchBy[] = {
    {"ac_id", accounts::kSearchable[0]},
    {"ac_name", accounts::kSearchable[1]},
    {"ac_type", accounts::kSearchable[2]},
};

const QString kInvalidAcCode = QStringLiteral("Invalid A/c Code");

/// A drop-down's choices: "Select", then the books' own.
QStringList choices(const std::vector<std::string> &books) {
  QStringList out{form::kSelect};
  for (const std::string &c : books)
    out.append(db::fromUtf8(c));
  return out;
}

accounts::Account typedAccount(const QLineEdit *code, const QLineEdit *name, const QComboBox *type,
                               const QComboBox *statementType) {
  return {.code = db::utf8(code->text()),
          .name = db::utf8(name->text()),
          .type = db::utf8(type->currentText()),
          .statementType = db::utf8(statementType->currentText())};
}

} // namespace

chartacClass::chartacClass(QWidget *window) : QObject(window), window_(window) {
  frame::applyPopup(window);
  // The first field holds the focus, so the window itself need not be a Tab stop.
  window->setFocusPolicy(Qt::NoFocus);
  QVBoxLayout *layout = frame::popupColumn(window, 8);
  searchBar = form::SearchBar(QStringLiteral("Search Account"), kSearchBy, window);
  layout->addWidget(searchBar.box, 0, Qt::AlignHCenter);
  layout->addWidget(frame::titleBar(QStringLiteral("Chart of Account"), window));
  layout->addWidget(buildForm());
  buttons = form::EditButtons(window, 100);
  layout->addLayout(buttons.popupRow());
  layout->addWidget(buildGrid(), 1);
  setTabOrder();

  searchBar.connectTo(this);
  buttons.connectTo(this);
  connect(ChartacTable, &RecordGrid::rowChosen, this, &chartacClass::get_data);

  buttons.setMode(Mode::Adding);
  searchBar.var_searchby->setFocus();
  show();
}

QWidget *chartacClass::buildForm() {
  auto *panel = new QWidget(window_);
  auto *g = new QGridLayout(panel);
  g->setContentsMargins(0, 4, 0, 4);
  g->setHorizontalSpacing(12);
  g->setVerticalSpacing(8);
  var_code = form::entry(QStringLiteral("var_code"), panel);
  var_acname = form::entry(QStringLiteral("var_acname"), panel);
  var_actype =
      form::dropDown(QStringLiteral("var_actype"), choices(accounts::accountTypes()), panel);
  var_stmttype =
      form::dropDown(QStringLiteral("var_stmttype"), choices(accounts::statementTypes()), panel);
  g->addWidget(form::caption(QStringLiteral("A/c Code"), var_code, panel), 0, 0);
  g->addWidget(var_code, 0, 1);
  g->addWidget(form::caption(QStringLiteral("Name"), var_acname, panel), 0, 2);
  g->addWidget(var_acname, 0, 3);
  g->addWidget(form::caption(QStringLiteral("A/c Type"), var_actype, panel), 1, 0);
  g->addWidget(var_actype, 1, 1);
  g->addWidget(form::caption(QStringLiteral("Statement Type"), var_stmttype, panel), 1, 2);
  g->addWidget(var_stmttype, 1, 3);
  g->setColumnStretch(1, 1);
  g->setColumnStretch(3, 1);
  return panel;
}

QWidget *chartacClass::buildGrid() {
  ChartacTable =
      new RecordGrid(QStringLiteral("ChartacTable"), gridColumns(accounts::kList), window_);
  ChartacTable->setAccessibleName(QStringLiteral("Chart of Account"));
  return ChartacTable;
}

void chartacClass::setTabOrder() {
  form::chainTabs({searchBar.var_searchby, searchBar.var_searchtxt, searchBar.btn_search, var_code,
                   var_acname, var_actype, var_stmttype, buttons.btn_add, buttons.btn_update,
                   buttons.btn_delete, buttons.btn_clear, ChartacTable});
}

bool chartacClass::formComplete() const {
  return !var_code->text().isEmpty() && var_actype->currentIndex() > 0 &&
         var_stmttype->currentIndex() > 0;
}

bool chartacClass::loadAll() {
  return op::fill(window_, ChartacTable,
                  [](SQLite::Database &conn, RowSink &rows) { accounts::list(conn, rows); });
}

void chartacClass::show() { loadAll(); }

void chartacClass::add() {
  if (!formComplete()) {
    dialogs::error(window_, dialogs::kAllFieldsRequired);
    return;
  }
  const accounts::Account a = typedAccount(var_code, var_acname, var_actype, var_stmttype);
  bool added = false;
  if (!op::write(window_, [&](SQLite::Database &conn) { added = accounts::add(conn, a); }))
    return;
  if (!added) {
    dialogs::error(window_, QStringLiteral("This A/c Code already assigned, try different code"));
    return;
  }
  dialogs::success(window_, QStringLiteral("Account Added Successfully"));
  show();
}

void chartacClass::update() {
  if (!formComplete()) {
    dialogs::error(window_, dialogs::kAllFieldsRequired);
    return;
  }
  // The account addressed is the code in the field now, whichever row was clicked.
  const accounts::Account a = typedAccount(var_code, var_acname, var_actype, var_stmttype);
  // The account the form loaded is written only if nobody changed it meanwhile. A code typed
  // over the loaded one addresses an account the form never showed, and is written as it is.
  std::optional<accounts::Loaded> loaded;
  if (loaded_ && loaded_->code == a.code)
    loaded = loaded_;
  Guarded outcome = Guarded::Done;
  if (!op::write(window_,
                 [&](SQLite::Database &conn) { outcome = accounts::update(conn, a, loaded); }))
    return;
  // Refused, the form keeps what was typed.
  if (!op::told(window_, outcome,
                {.done = QStringLiteral("Account Updated Successfully"),
                 .missing = QStringLiteral("Invalid Account Code"),
                 .changed = dialogs::changedElsewhere(dialogs::Refused::Update,
                                                      dialogs::PickAgain::BySearch)}))
    return;
  loaded_.reset();
  show();
  buttons.setMode(Mode::Adding);
}

void chartacClass::delete_() {
  const std::string code = db::utf8(var_code->text());
  if (code.empty()) {
    dialogs::error(window_, QStringLiteral("A/c Code must be required"));
    return;
  }
  bool exists = false;
  if (!op::read(window_, [&](SQLite::Database &conn) { exists = accounts::exists(conn, code); }))
    return;
  if (!exists) {
    dialogs::error(window_, kInvalidAcCode);
    return;
  }
  if (!dialogs::confirm(window_, dialogs::kReallyDelete))
    return;
  // As Update: the account the form loaded goes only if nobody changed it meanwhile.
  std::optional<accounts::Loaded> loaded;
  if (loaded_ && loaded_->code == code)
    loaded = loaded_;
  // The ledger is read in the write transaction of the delete, so no line can be posted between.
  bool inUse = false;
  Guarded outcome = Guarded::Done;
  if (!op::write(window_, [&](SQLite::Database &conn) {
        inUse = accounts::inUse(conn, code);
        if (!inUse)
          outcome = accounts::remove(conn, code, loaded);
      }))
    return;
  if (inUse) {
    dialogs::error(window_, QStringLiteral("Gl transactions exited, can not delete"));
    return;
  }
  if (outcome != Guarded::Done) { // Missing: deleted from another window meanwhile
    op::told(window_, outcome,
             {.done = {},
              .missing = kInvalidAcCode,
              .changed = dialogs::changedElsewhere(dialogs::Refused::Delete,
                                                   dialogs::PickAgain::BySearch)});
    return;
  }
  dialogs::info(window_, dialogs::kDeleteTitle, QStringLiteral("Account Deleted Successfully"));
  clear();
}

void chartacClass::clear() {
  if (!loadAll())
    return;
  var_code->clear();
  var_acname->clear();
  var_actype->setCurrentIndex(0);
  var_stmttype->setCurrentIndex(0);
  searchBar.reset();
  loaded_.reset();
  buttons.setMode(Mode::Adding);
}

void chartacClass::search() {
  const SearchBy *by = searchBar.validated(window_);
  if (!by)
    return;
  const std::string text = db::utf8(searchBar.var_searchtxt->text());
  op::fillOrNone(window_, ChartacTable, [&](SQLite::Database &conn, RowSink &rows) {
    accounts::search(conn, by->column, text, rows);
  });
}

void chartacClass::get_data(int row, const QStringList &texts) {
  using Col = accounts::Col;
  if (texts.size() < static_cast<qsizetype>(accounts::kList.size()))
    return;
  const RecordTable &table = ChartacTable->records()->table();
  const auto stored = [&](Col col) {
    return table.value(static_cast<std::size_t>(row), static_cast<std::size_t>(col));
  };
  loaded_ = accounts::Loaded{.id = stored(Col::Id),
                             .code = stored(Col::Code),
                             .name = stored(Col::Name),
                             .type = stored(Col::Type),
                             .statementType = stored(Col::StatementType)};
  var_code->setText(texts[Col::Code]);
  var_acname->setText(texts[Col::Name]);
  form::choose(var_actype, texts[Col::Type]);
  form::choose(var_stmttype, texts[Col::StatementType]);
  buttons.setMode(Mode::Editing);
}
