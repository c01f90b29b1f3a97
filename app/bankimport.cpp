#include "bankimport.h"

#include "db.h"
#include "dialogs.h"
#include "form.h"
#include "frame.h"
#include "grid.h"
#include "imports.h"
#include "op.h"
#include "picker.h"

#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <utility>

namespace {

/// A grid of book lines (the candidates of a statement line, the lines left outstanding).
RecordGrid *bookLineGrid(const QString &name, const QString &accessibleName, QWidget *parent) {
  auto *grid = new RecordGrid(name,
                              {{QStringLiteral("id"), QStringLiteral("ID"), 60},
                               {QStringLiteral("date"), QStringLiteral("Date"), 80},
                               {QStringLiteral("jr_no"), QStringLiteral("Jr No"), 70},
                               {QStringLiteral("description"), QStringLiteral("Description"), 300},
                               {QStringLiteral("amount"), QStringLiteral("Amount"), 90}},
                              parent);
  grid->setAccessibleName(accessibleName);
  return grid;
}

const QString kNone = QStringLiteral("(none)");

/// How much of a CSV file the column choice is made on.
constexpr qint64 kPreviewBytes = 256 * 1024;

} // namespace

namespace bankimport {

void start(QWidget *window, const QString &acId, std::function<void(const Applied &)> done) {
  if (acId.isEmpty()) {
    dialogs::error(window, kTypeAccount);
    return;
  }
  const std::string code = db::utf8(acId);
  bool tables = false;
  std::optional<std::string> name, remembered;
  imports::Identity last;
  if (!op::read(window, [&](SQLite::Database &conn) {
        tables = imports::hasTables(conn);
        if (!tables)
          return;
        name = reconcile::accountName(conn, code);
        last = imports::lastIdentity(conn, code);
        remembered = imports::rememberedMapping(conn, code);
      }))
    return;
  if (!tables) {
    dialogs::error(window, kNeedsBookinit);
    return;
  }
  if (!name) {
    dialogs::error(window, kAccountNotFound);
    return;
  }

  const QString path = dialogs::openFileName(
      window, {QStringLiteral("Import Statement"),
               {QStringLiteral("Bank statements (*.ofx *.qfx *.xml *.csv *.txt)"),
                QStringLiteral("OFX (*.ofx *.qfx)"), QStringLiteral("CAMT.053 (*.xml)"),
                QStringLiteral("CSV (*.csv *.txt)"), QStringLiteral("All Files (*)")}});
  if (path.isEmpty())
    return;

  bankfile::Statement statement;
  std::optional<bankfile::CsvTable> table;
  bankfile::CsvMapping mapping;
  bankfile::CsvGuess guess;
  std::optional<QString> mappingFailure;
  bool cancelled = false;
  if (!op::run(window, [&] {
        const std::unique_ptr<dialogs::Progress> shown =
            dialogs::progress(window, QStringLiteral("Reading the statement"), 0);
        const Tick tick = [&](std::int64_t n) { return shown->step(n); };
        try {
          QFile file(path);
          if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(db::utf8(path + QStringLiteral(": ") + file.errorString()));
          const QByteArray head = file.peek(64 * 1024);
          if (bankfile::sniff(head.toStdString()) != bankfile::Format::Csv) {
            file.close();
            statement = bankfile::read(db::utf8(path), std::nullopt, tick);
            return;
          }
          // The columns are chosen on the file's first lines; the statement is then read from
          // the file line by line, so a long export is never held as a table.
          const qint64 size = file.size();
          const QByteArray first = file.read(kPreviewBytes);
          file.close();
          table = bankfile::readCsvPreview(first.toStdString(), size > first.size());
          guess = bankfile::guessMapping(*table);
          mapping = guess.mapping;
          if (remembered)
            if (const std::optional<bankfile::CsvMapping> m =
                    bankfile::mappingFromText(*remembered))
              mapping = *m;
          try {
            statement = bankfile::read(db::utf8(path), mapping, tick);
          } catch (const bankfile::ReadError &e) {
            mappingFailure = db::errorText(e);
          }
          statement.format = bankfile::Format::Csv;
        } catch (const Cancelled &) {
          cancelled = true;
        }
      }))
    return;
  if (cancelled)
    return;
  // A CSV of headings alone is as empty as a statement without lines.
  const bool noRecords = table && table->records.size() <=
                                      static_cast<std::size_t>(std::max(0, mapping.headerRow)) + 1;
  if (noRecords || (statement.lines.empty() && !(table && mappingFailure))) {
    dialogs::error(window, kEmptyStatement);
    return;
  }
  if (!statement.account.empty() && !last.account.empty() && statement.account != last.account &&
      !dialogs::confirm(
          window, QStringLiteral("This statement is of the bank account %1, but "
                                 "the last one imported into A/c %2 was of %3. "
                                 "Import it all the same?")
                      .arg(db::fromUtf8(statement.account), acId, db::fromUtf8(last.account))))
    return;
  if (!statement.currency.empty() && !last.currency.empty() &&
      statement.currency != last.currency &&
      !dialogs::confirm(
          window, QStringLiteral("This statement is in %1, but the last one "
                                 "imported into A/c %2 was in %3. Import it all "
                                 "the same?")
                      .arg(db::fromUtf8(statement.currency), acId, db::fromUtf8(last.currency))))
    return;
  if (mappingFailure)
    dialogs::error(window,
                   *mappingFailure + QStringLiteral("\nChoose the columns under \"CSV columns\"."));
  else if (table && !remembered && (guess.dateFormOpen || guess.decimalMarkOpen))
    dialogs::info(window, dialogs::kInfoTitle,
                  QStringLiteral("The file leaves open how its %1 are written: check the choice "
                                 "under \"CSV columns\" before you apply.")
                      .arg(guess.dateFormOpen && guess.decimalMarkOpen
                               ? QStringLiteral("dates and amounts")
                           : guess.dateFormOpen ? QStringLiteral("dates")
                                                : QStringLiteral("amounts")));

  auto *dialog = new BankImportDialog(window, code, *name, path, std::move(statement),
                                      std::move(table), mapping);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &BankImportDialog::applied, window,
                   [done = std::move(done)](const Applied &a) { done(a); });
  dialog->open();
}

} // namespace bankimport

BankImportDialog::BankImportDialog(QWidget *window, std::string acId, std::string acName,
                                   const QString &path, bankfile::Statement statement,
                                   std::optional<bankfile::CsvTable> table,
                                   const bankfile::CsvMapping &mapping)
    : QDialog(window->window()), window_(this), acId_(std::move(acId)), acName_(std::move(acName)),
      path_(path), fileName_(QFileInfo(path).fileName()), statement_(std::move(statement)),
      table_(std::move(table)) {
  setObjectName(QStringLiteral("bankImportDialog"));
  setWindowTitle(QStringLiteral("Import Statement"));
  setWindowModality(Qt::WindowModal);
  resize(1300, 680);
  auto *v = new QVBoxLayout(this);
  v->addWidget(frame::titleBar(QStringLiteral("Import Statement"), this));

  auto *head = new QHBoxLayout;
  lbl_summary = new QLabel(this);
  lbl_summary->setObjectName(QStringLiteral("lbl_summary"));
  lbl_summary->setWordWrap(true);
  head->addWidget(lbl_summary, 1);
  var_window = new QSpinBox(this);
  var_window->setObjectName(QStringLiteral("var_window"));
  var_window->setRange(0, 60);
  var_window->setValue(reconcile::kDefaultWindowDays);
  head->addWidget(form::caption(QStringLiteral("Days either side"), var_window, this));
  head->addWidget(var_window);
  var_closing = form::entry(QStringLiteral("var_closing"), this);
  if (statement_.closingBalance)
    var_closing->setText(db::fromUtf8(statement_.closingBalance->text()));
  head->addWidget(form::caption(QStringLiteral("Closing Balance"), var_closing, this));
  head->addWidget(var_closing);
  v->addLayout(head);

  mappingBox = new QGroupBox(QStringLiteral("CSV columns"), this);
  mappingBox->setObjectName(QStringLiteral("mappingBox"));
  buildMappingBox(mappingBox, mapping.headerRow);
  mappingBox->setVisible(table_.has_value());
  v->addWidget(mappingBox);

  auto *middle = new QHBoxLayout;
  auto *left = new QVBoxLayout;
  left->addWidget(frame::greenCaption(QStringLiteral("Statement Lines"), this));
  statementLines =
      new RecordGrid(QStringLiteral("statementLines"),
                     {{QStringLiteral("no"), QStringLiteral("No"), 34},
                      {QStringLiteral("date"), QStringLiteral("Date"), 78},
                      {QStringLiteral("amount"), QStringLiteral("Amount"), 72},
                      {QStringLiteral("description"), QStringLiteral("Description"), 144},
                      {QStringLiteral("reference"), QStringLiteral("Reference"), 80},
                      {QStringLiteral("state"), QStringLiteral("State"), 116},
                      {QStringLiteral("book_id"), QStringLiteral("Book ID"), 62},
                      {QStringLiteral("book_date"), QStringLiteral("Book Date"), 76},
                      {QStringLiteral("book_description"), QStringLiteral("Book Description"), 150},
                      {QStringLiteral("post_to"), QStringLiteral("Post To"), 110}},
                     this);
  statementLines->setAccessibleName(QStringLiteral("Statement Lines"));
  left->addWidget(statementLines, 3);
  auto *actions = new QHBoxLayout;
  btn_undo = form::button(QStringLiteral("btn_undo"), QStringLiteral("Undo Match"), this);
  btn_nopost = form::button(QStringLiteral("btn_nopost"), QStringLiteral("Don't Post"), this);
  actions->addWidget(btn_undo);
  actions->addWidget(btn_nopost);
  actions->addStretch(1);
  left->addLayout(actions);
  left->addWidget(frame::greenCaption(
      QStringLiteral("Candidates of the chosen line (click one to match it)"), this));
  candidateLines =
      bookLineGrid(QStringLiteral("candidateLines"), QStringLiteral("Candidates"), this);
  left->addWidget(candidateLines, 1);
  left->addWidget(frame::greenCaption(
      QStringLiteral("Book lines no statement line matched (they stay outstanding)"), this));
  outstandingLines = bookLineGrid(QStringLiteral("outstandingLines"),
                                  QStringLiteral("Outstanding book lines"), this);
  left->addWidget(outstandingLines, 1);
  middle->addLayout(left, 1);

  auto *right = new QWidget(this);
  right->setFixedWidth(300);
  auto *rv = new QVBoxLayout(right);
  rv->setContentsMargins(0, 0, 0, 0);
  picker = new AccountPicker(QStringLiteral("accountList"), this, right);
  rv->addWidget(picker->title);
  rv->addWidget(picker->heading);
  auto *search = new QHBoxLayout;
  search->addWidget(picker->caption);
  search->addWidget(picker->var_search, 1);
  rv->addLayout(search);
  auto *searchButtons = new QHBoxLayout;
  searchButtons->addWidget(picker->btn_search);
  searchButtons->addWidget(picker->btn_show);
  rv->addLayout(searchButtons);
  rv->addWidget(picker->grid, 1);
  auto *hint = new QLabel(
      QStringLiteral("To post a line the books lack, select it and click the other account."),
      right);
  hint->setWordWrap(true);
  rv->addWidget(hint);
  middle->addWidget(right);
  v->addLayout(middle, 1);

  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btn_apply = form::button(QStringLiteral("btn_apply"), QStringLiteral("Apply"), this);
  btn_cancel = form::button(QStringLiteral("btn_cancel"), QStringLiteral("Cancel"), this);
  buttons->addWidget(btn_apply);
  buttons->addWidget(btn_cancel);
  v->addLayout(buttons);

  form::chainTabs({var_window,
                   var_closing,
                   var_header_row,
                   var_date_column,
                   var_date_form,
                   var_amount_column,
                   var_debit_column,
                   var_credit_column,
                   var_decimal_mark,
                   var_description_column,
                   var_reference_column,
                   var_balance_column,
                   btn_reread,
                   statementLines,
                   btn_undo,
                   btn_nopost,
                   candidateLines,
                   outstandingLines,
                   picker->var_search,
                   picker->btn_search,
                   picker->btn_show,
                   picker->grid,
                   btn_apply,
                   btn_cancel});

  connect(var_window, &QSpinBox::valueChanged, this, &BankImportDialog::rematch);
  connect(statementLines, &RecordGrid::rowChosen, this,
          [this](int row, const QStringList &) { chooseLine(row); });
  connect(candidateLines, &RecordGrid::rowChosen, this,
          [this](int row, const QStringList &) { chooseCandidate(row); });
  connect(picker->grid, &RecordGrid::rowChosen, this,
          [this](int, const QStringList &texts) { postTo(texts); });
  connect(btn_undo, &QPushButton::clicked, this, &BankImportDialog::undo_match);
  connect(btn_nopost, &QPushButton::clicked, this, &BankImportDialog::no_post);
  connect(btn_apply, &QPushButton::clicked, this, &BankImportDialog::apply);
  connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);

  setMappingFields(mapping);
  // The columns are read again on request: a change of several fields passes through states
  // that do not read.
  connect(btn_reread, &QPushButton::clicked, this, &BankImportDialog::remap);

  picker->show();
  rematch();
  statementLines->setFocus();
}

void BankImportDialog::buildMappingBox(QGroupBox *box, int initialHeaderRow) {
  auto *grid = new QGridLayout(box);
  QStringList columns{kNone};
  const int headerRow = std::max(0, initialHeaderRow);
  if (table_ && static_cast<std::size_t>(headerRow) < table_->records.size()) {
    std::size_t width = 0;
    for (const auto &r : table_->records)
      width = std::max(width, r.size());
    const auto &heads = table_->records[static_cast<std::size_t>(headerRow)];
    for (std::size_t c = 0; c < width; ++c)
      columns << QStringLiteral("%1: %2").arg(c + 1).arg(c < heads.size() ? db::fromUtf8(heads[c])
                                                                          : QString());
  }
  const auto columnBox = [&](const char *var) {
    auto *b = new QComboBox(box);
    b->setObjectName(QString::fromLatin1(var));
    b->addItems(columns);
    return b;
  };
  var_header_row = new QSpinBox(box);
  var_header_row->setObjectName(QStringLiteral("var_header_row"));
  // 0: the table has no heading row.
  var_header_row->setRange(0, table_ ? std::max<int>(1, int(table_->records.size())) : 1);
  var_date_column = columnBox("var_date_column");
  var_date_form = new QComboBox(box);
  var_date_form->setObjectName(QStringLiteral("var_date_form"));
  var_date_form->addItems({QStringLiteral("YYYY-MM-DD"), QStringLiteral("DD.MM.YYYY"),
                           QStringLiteral("DD/MM/YYYY"), QStringLiteral("MM/DD/YYYY")});
  var_amount_column = columnBox("var_amount_column");
  var_debit_column = columnBox("var_debit_column");
  var_credit_column = columnBox("var_credit_column");
  var_decimal_mark = new QComboBox(box);
  var_decimal_mark->setObjectName(QStringLiteral("var_decimal_mark"));
  var_decimal_mark->addItems({QStringLiteral("1,234.56"), QStringLiteral("1.234,56")});
  var_description_column = columnBox("var_description_column");
  var_reference_column = columnBox("var_reference_column");
  var_balance_column = columnBox("var_balance_column");
  const std::pair<const char *, QWidget *> fields[] = {{"Heading row", var_header_row},
                                                       {"Date", var_date_column},
                                                       {"Date form", var_date_form},
                                                       {"Amount", var_amount_column},
                                                       {"Debit (money out)", var_debit_column},
                                                       {"Credit (money in)", var_credit_column},
                                                       {"Decimal mark", var_decimal_mark},
                                                       {"Description", var_description_column},
                                                       {"Reference", var_reference_column},
                                                       {"Running balance", var_balance_column}};
  int i = 0;
  for (const auto &[caption, field] : fields) {
    grid->addWidget(form::caption(QString::fromLatin1(caption), field, box), i / 5, (i % 5) * 2);
    grid->addWidget(field, i / 5, (i % 5) * 2 + 1);
    ++i;
  }
  btn_reread = form::button(QStringLiteral("btn_reread"), QStringLiteral("Read Again"), box);
  grid->addWidget(btn_reread, 2, 8, 1, 2);
}

void BankImportDialog::setMappingFields(const bankfile::CsvMapping &m) {
  const auto set = [](QComboBox *b, int column) {
    b->setCurrentIndex(column >= 0 && column + 1 < b->count() ? column + 1 : 0);
  };
  var_header_row->setValue(m.headerRow + 1);
  set(var_date_column, m.dateColumn);
  var_date_form->setCurrentIndex(static_cast<int>(m.dateForm));
  set(var_amount_column, m.amountColumn);
  set(var_debit_column, m.debitColumn);
  set(var_credit_column, m.creditColumn);
  var_decimal_mark->setCurrentIndex(static_cast<int>(m.decimalMark));
  set(var_description_column, m.descriptionColumn);
  set(var_reference_column, m.referenceColumn);
  set(var_balance_column, m.balanceColumn);
}

bankfile::CsvMapping BankImportDialog::mappingFromFields() const {
  bankfile::CsvMapping m;
  const auto column = [](const QComboBox *b) { return b->currentIndex() - 1; };
  m.headerRow = var_header_row->value() - 1;
  m.dateColumn = column(var_date_column);
  m.dateForm = static_cast<bankfile::DateForm>(var_date_form->currentIndex());
  m.amountColumn = column(var_amount_column);
  m.debitColumn = column(var_debit_column);
  m.creditColumn = column(var_credit_column);
  m.decimalMark = static_cast<bankfile::DecimalMark>(var_decimal_mark->currentIndex());
  m.descriptionColumn = column(var_description_column);
  m.referenceColumn = column(var_reference_column);
  m.balanceColumn = column(var_balance_column);
  return m;
}

void BankImportDialog::remap() {
  if (!table_)
    return;
  bankfile::Statement next;
  bool cancelled = false;
  if (!op::run(window_,
               [&] {
                 const std::unique_ptr<dialogs::Progress> shown =
                     dialogs::progress(window_, QStringLiteral("Reading the statement"), 0);
                 try {
                   next = bankfile::read(db::utf8(path_), mappingFromFields(),
                                         [&](std::int64_t n) { return shown->step(n); });
                 } catch (const Cancelled &) {
                   cancelled = true;
                 }
               }) ||
      cancelled)
    return;
  next.format = bankfile::Format::Csv;
  statement_ = std::move(next);
  if (statement_.closingBalance)
    var_closing->setText(db::fromUtf8(statement_.closingBalance->text()));
  rematch();
}

void BankImportDialog::rematch() {
  const int window = var_window->value();
  keys_ = reconcile::importKeys(statement_);
  book_.clear();
  matches_.assign(statement_.lines.size(), {});
  std::vector<bool> imported(statement_.lines.size(), false);
  std::vector<reconcile::BookLine> ticked;
  const std::string first = reconcile::firstDate(statement_), last = reconcile::endDate(statement_);
  if (!first.empty())
    op::read(window_, [&](SQLite::Database &conn) {
      imported = imports::alreadyImported(conn, acId_, keys_);
      const std::string end = reconcile::ledgerDateOf(last);
      // The month's lines too, so that those no statement line matched can be listed.
      const std::string from =
          std::min(reconcile::shifted(first, -window).value_or(first), end.substr(0, 6) + "01");
      const std::string to = reconcile::shifted(last, window).value_or(end);
      book_ = reconcile::untickedLines(conn, acId_, from, to);
      ticked = reconcile::tickedLines(conn, acId_, from, to);
    });
  matches_ = reconcile::match(statement_, book_, imported, window);
  reconcile::markAlreadyTicked(statement_, ticked, matches_, window);
  tick_.assign(matches_.size(), std::nullopt);
  postTo_.assign(matches_.size(), {});
  postName_.assign(matches_.size(), {});
  for (std::size_t i = 0; i < matches_.size(); ++i)
    if (matches_[i].state == reconcile::State::Matched)
      tick_[i] = matches_[i].book;
  selected_ = -1;

  QString summary = QStringLiteral("%1 into A/c %2 %3")
                        .arg(fileName_, db::fromUtf8(acId_), db::fromUtf8(acName_));
  if (!statement_.account.empty())
    summary += QStringLiteral(" · bank account %1").arg(db::fromUtf8(statement_.account));
  if (!statement_.currency.empty())
    summary += QStringLiteral(" · %1").arg(db::fromUtf8(statement_.currency));
  if (!first.empty())
    summary += QStringLiteral(" · %1 to %2").arg(db::fromUtf8(first), db::fromUtf8(last));
  lbl_summary->setText(summary);
  showLines();
  showCandidates();
}

QString BankImportDialog::stateText(std::size_t i) const {
  if (!postTo_[i].empty())
    return QStringLiteral("Post");
  switch (matches_[i].state) {
  case reconcile::State::Matched:
    return tick_[i] ? QStringLiteral("Matched") : QStringLiteral("Match undone");
  case reconcile::State::Ambiguous:
    return tick_[i] ? QStringLiteral("Matched (picked)") : QStringLiteral("Ambiguous: pick one");
  case reconcile::State::NoBookLine:
    return tick_[i] ? QStringLiteral("Matched (picked)") : QStringLiteral("No book line");
  case reconcile::State::AlreadyImported: return QStringLiteral("Already imported");
  case reconcile::State::NotBooked: return QStringLiteral("Not booked");
  case reconcile::State::AlreadyTicked: return QStringLiteral("Ticked already");
  }
  return {};
}

void BankImportDialog::showLines() {
  RecordTable rows;
  std::set<std::size_t> ticked;
  for (std::size_t i = 0; i < statement_.lines.size(); ++i) {
    const bankfile::StatementLine &l = statement_.lines[i];
    const std::string no = std::to_string(i + 1), amount = l.amount.text(),
                      state = db::utf8(stateText(i));
    std::string bookId, bookDate, bookDescription;
    if (tick_[i]) {
      const reconcile::BookLine &b = book_[*tick_[i]];
      ticked.insert(*tick_[i]);
      bookId = std::to_string(b.id);
      bookDate = b.date;
      bookDescription = b.description;
    }
    const std::string post = postTo_[i].empty() ? std::string() : postTo_[i] + " " + postName_[i];
    rows.addRow({no, l.date, amount, l.description, l.reference, state, bookId, bookDate,
                 bookDescription, post});
  }
  statementLines->records()->replace(std::move(rows));

  const std::string monthEnd = reconcile::ledgerDateOf(reconcile::endDate(statement_));
  RecordTable left;
  for (std::size_t b = 0; b < book_.size(); ++b)
    if (!ticked.count(b) && book_[b].date <= monthEnd) {
      const std::string id = std::to_string(book_[b].id);
      left.addRow({id, book_[b].date, book_[b].jrNo, book_[b].description, book_[b].amount});
    }
  outstandingLines->records()->replace(std::move(left));
}

void BankImportDialog::showCandidates() {
  RecordTable rows;
  if (selected_ >= 0) {
    const reconcile::LineMatch &m = matches_[static_cast<std::size_t>(selected_)];
    std::vector<std::size_t> offered = m.candidates;
    if (m.book)
      offered.insert(offered.begin(), *m.book);
    for (const std::size_t b : offered) {
      const std::string id = std::to_string(book_[b].id);
      rows.addRow({id, book_[b].date, book_[b].jrNo, book_[b].description, book_[b].amount});
    }
  }
  candidateLines->records()->replace(std::move(rows));
}

void BankImportDialog::chooseLine(int row) {
  selected_ = row;
  showCandidates();
}

void BankImportDialog::chooseCandidate(int row) {
  if (selected_ < 0)
    return;
  const auto i = static_cast<std::size_t>(selected_);
  const reconcile::LineMatch &m = matches_[i];
  std::vector<std::size_t> offered = m.candidates;
  if (m.book)
    offered.insert(offered.begin(), *m.book);
  if (row < 0 || static_cast<std::size_t>(row) >= offered.size())
    return;
  const std::size_t b = offered[static_cast<std::size_t>(row)];
  for (std::size_t j = 0; j < tick_.size(); ++j)
    if (j != i && tick_[j] == b) {
      dialogs::error(window_, bankimport::kBookLineTaken);
      return;
    }
  tick_[i] = b;
  postTo_[i].clear();
  postName_[i].clear();
  showLines();
  statementLines->selectRow(selected_);
}

void BankImportDialog::undo_match() {
  if (selected_ < 0)
    return;
  tick_[static_cast<std::size_t>(selected_)].reset();
  showLines();
  statementLines->selectRow(selected_);
}

void BankImportDialog::no_post() {
  if (selected_ < 0)
    return;
  postTo_[static_cast<std::size_t>(selected_)].clear();
  postName_[static_cast<std::size_t>(selected_)].clear();
  showLines();
  statementLines->selectRow(selected_);
}

void BankImportDialog::postTo(const QStringList &accountRow) {
  if (selected_ < 0 || accountRow.size() < 3)
    return;
  const auto i = static_cast<std::size_t>(selected_);
  const reconcile::State s = matches_[i].state;
  if (tick_[i] || s == reconcile::State::AlreadyImported || s == reconcile::State::NotBooked ||
      s == reconcile::State::AlreadyTicked) {
    dialogs::error(window_, bankimport::kOnlyUnmatchedPosted);
    return;
  }
  postTo_[i] = db::utf8(accountRow[1]);
  postName_[i] = db::utf8(accountRow[2]);
  showLines();
  statementLines->selectRow(selected_);
}

void BankImportDialog::apply() {
  const QString closing = var_closing->text().trimmed();
  if (closing.isEmpty()) {
    dialogs::error(window_, bankimport::kNeedsClosingBalance);
    return;
  }
  if (!numbers::readDecimal(db::utf8(closing))) {
    dialogs::error(window_, bankimport::kClosingBalanceNotNumber);
    return;
  }
  reconcile::ApplyInput in;
  in.acId = acId_;
  in.statement = &statement_;
  in.keys = keys_;
  in.fileName = db::utf8(fileName_);
  if (table_)
    in.csvMapping = bankfile::mappingText(mappingFromFields());
  in.importedAt =
      QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
  int ticks = 0, pairs = 0;
  for (std::size_t i = 0; i < statement_.lines.size(); ++i) {
    if (tick_[i]) {
      in.choices.push_back({i, book_[*tick_[i]], {}});
      ++ticks;
    } else if (!postTo_[i].empty()) {
      in.choices.push_back({i, std::nullopt, postTo_[i]});
      ++pairs;
    }
  }
  reconcile::ApplyResult result = reconcile::ApplyResult::Applied;
  if (!op::run(window_, [&] {
        SQLite::Database conn = db::open();
        result = reconcile::apply(conn, in);
      }))
    return;
  if (result == reconcile::ApplyResult::AccountMissing) {
    dialogs::error(window_, bankimport::kAccountNotFound);
    return;
  }
  if (result == reconcile::ApplyResult::ChangedElsewhere) {
    // Nothing was written: the review starts again from the books as they now stand.
    dialogs::error(window_, dialogs::kChangedElsewhere);
    rematch();
    return;
  }
  dialogs::success(window_, QStringLiteral("Statement imported: %1 line(s) ticked, %2 pair(s) "
                                           "posted.")
                                .arg(ticks)
                                .arg(pairs));
  const std::string end = reconcile::ledgerDateOf(reconcile::endDate(statement_));
  const bankimport::Applied a{.acId = db::fromUtf8(acId_),
                              .year = db::fromUtf8(end.substr(0, 4)),
                              .month = db::fromUtf8(end.substr(4, 2)),
                              .balance = closing};
  accept();
  emit applied(a);
}
