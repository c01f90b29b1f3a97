#include "bankrecon.h"

#include "bankimport.h"
#include "calculator.h"
#include "db.h"
#include "dialogs.h"
#include "form.h"
#include "frame.h"
#include "grid.h"
#include "linedocument.h"
#include "op.h"
#include "report.h"
#include "safefile.h"

#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace {

const QString kAccountNotFound = QStringLiteral("A/c not found");
const QString kTickChangedElsewhere =
    QStringLiteral("This line's tick was changed elsewhere since the Search, so it was left as "
                   "it is. The list now shows the ledger as it stands.");

/// The statement area as a text sink: what was written shows once the writing ends, when it
/// ends in a failure too, and an area nothing was written to keeps its text.
class StatementArea final : public bankrecon::TextSink {
public:
  explicit StatementArea(std::function<void(const std::string &)> show) : show_(std::move(show)) {}
  ~StatementArea() override {
    if (written_)
      show_(text_);
  }
  StatementArea(const StatementArea &) = delete;
  StatementArea &operator=(const StatementArea &) = delete;

  void clear() override {
    text_.clear();
    written_ = true;
  }
  void write(std::string_view text) override {
    text_ += text;
    written_ = true;
  }

private:
  std::function<void(const std::string &)> show_;
  std::string text_;
  bool written_ = false;
};

/// Whether setPlainText breaks `text` into paragraphs at its line breaks alone: a carriage
/// return, a paragraph separator or a frame mark would make a paragraph of its own.
bool breaksAtLineEndsOnly(std::string_view text) {
  for (const std::string_view mark : {std::string_view("\r"), std::string_view("\u2029"),
                                      std::string_view("\ufdd0"), std::string_view("\ufdd1")})
    if (text.find(mark) != std::string_view::npos)
      return false;
  return true;
}

} // namespace

bankreconClass::bankreconClass(QWidget *window)
    : QObject(window), window_(window),
      frame_(new frame::FullSizeFrame(window, frame::kProductTitle, frame::ClockForm::B,
                                      frame::Footer::TwoLines)) {
  auto *layout = new QHBoxLayout(frame_->body());
  layout->setContentsMargins(10, 8, 10, 8);
  layout->setSpacing(12);
  layout->addWidget(buildLeftPanel(frame_->body()));
  layout->addWidget(buildMiddlePanel(frame_->body()), 1);
  layout->addWidget(buildRightPanel(frame_->body()));
  setTabOrder();

  connect(btn_search, &QPushButton::clicked, this, &bankreconClass::search);
  watchStatement();
  connect(chartac_Table, &RecordGrid::rowDoubleClicked, this, &bankreconClass::double_tap);
  // A single click only selects a row; Space toggles the current row from the keyboard.
  chartac_Table->installEventFilter(this);
  connect(btn_save, &QPushButton::clicked, this, &bankreconClass::save_file);
  connect(btn_print, &QPushButton::clicked, this, &bankreconClass::print);
  connect(btn_pdf, &QPushButton::clicked, this, &bankreconClass::save_pdf);
  connect(btn_import, &QPushButton::clicked, this, &bankreconClass::import_statement);
  var_ac_code->setFocus();
  update_date_time();
}

QWidget *bankreconClass::buildLeftPanel(QWidget *body) {
  auto *panel = new QWidget(body);
  panel->setFixedWidth(350);
  auto *v = new QVBoxLayout(panel);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(6);
  v->addWidget(frame::titleBar(QStringLiteral("Bank Reconciliation"), panel));

  auto *box = new QFrame(panel);
  box->setObjectName(QStringLiteral("formBox"));
  box->setStyleSheet(QStringLiteral("#formBox { border: 1px solid #b8c2cc; border-radius: 4px; }"));
  auto *grid = new QGridLayout(box);
  grid->setContentsMargins(8, 6, 8, 8);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(5);
  grid->addWidget(frame::greenCaption(QStringLiteral("Search Account | By Name"), box), 0, 0, 1, 3);

  var_ac_code = form::entry(QStringLiteral("var_ac_code"), box);
  btn_search = form::button(QStringLiteral("btn_search"), QStringLiteral("Search"), box);
  var_ac_name = form::entry(QStringLiteral("var_ac_name"), box, true);
  var_year = form::entry(QStringLiteral("var_year"), box);
  var_month = form::dropDown(QStringLiteral("var_month"), form::monthChoices(), box);
  var_search = form::entry(QStringLiteral("var_search"), box);
  var_bookbal = form::entry(QStringLiteral("var_bookbal"), box, true);

  const struct {
    const char *caption;
    QWidget *field;
  } rows[] = {
      {"A/c Code", var_ac_code},
      {"A/c name", var_ac_name},
      {"YYYY", var_year},
      {"Month", var_month},
      {"Bank Statement Balance", var_search},
      {"Book Balance", var_bookbal},
  };
  int r = 1;
  for (const auto &row : rows) {
    QLabel *caption = form::caption(QString::fromLatin1(row.caption), row.field, box);
    grid->addWidget(caption, r, 0);
    grid->addWidget(row.field, r, 1, 1, row.field == var_ac_code ? 1 : 2);
    ++r;
  }
  grid->addWidget(btn_search, 1, 2);
  grid->setColumnStretch(1, 1);
  v->addWidget(box);

  btn_import =
      form::button(QStringLiteral("btn_import"), QStringLiteral("Import Statement"), panel);
  v->addWidget(btn_import);

  calculator = new CalculatorPad(CalculatorPad::Size::Compact, panel);
  v->addWidget(calculator, 0, Qt::AlignHCenter);
  v->addStretch(1);
  return panel;
}

QWidget *bankreconClass::buildMiddlePanel(QWidget *body) {
  auto *panel = new QWidget(body);
  auto *v = new QVBoxLayout(panel);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(6);
  v->addWidget(frame::titleBar(QStringLiteral("Bank Account Transaction"), panel));
  chartac_Table =
      new RecordGrid(QStringLiteral("chartac_Table"), gridColumns(bankrecon::kBankColumns), panel);
  chartac_Table->setAccessibleName(QStringLiteral("Bank Account Transaction"));
  v->addWidget(chartac_Table, 1);
  return panel;
}

QWidget *bankreconClass::buildRightPanel(QWidget *body) {
  auto *panel = new QWidget(body);
  panel->setFixedWidth(380);
  auto *v = new QVBoxLayout(panel);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(6);
  txt_bill_area = new QPlainTextEdit(panel);
  txt_bill_area->setObjectName(QStringLiteral("txt_bill_area"));
  txt_bill_area->setAccessibleName(QStringLiteral("Reconciliation statement"));
  txt_bill_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txt_bill_area->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Tab leaves the statement, so the keyboard can reach Save.
  txt_bill_area->setTabChangesFocus(true);
  v->addWidget(txt_bill_area, 1);
  btn_save = form::button(QStringLiteral("btn_save"), QStringLiteral("Save"), panel);
  v->addWidget(btn_save);
  status_label = new QLabel(panel);
  status_label->setObjectName(QStringLiteral("status_label"));
  status_label->setWordWrap(true);
  status_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  v->addWidget(status_label);
  auto *printRow = new QHBoxLayout;
  btn_print = form::button(QStringLiteral("btn_print"), QStringLiteral("Print"), panel);
  btn_pdf = form::button(QStringLiteral("btn_pdf"), QStringLiteral("PDF"), panel);
  btn_print->setAccessibleName(QStringLiteral("Print Statement"));
  btn_pdf->setAccessibleName(QStringLiteral("Statement PDF"));
  printRow->addWidget(btn_print);
  printRow->addWidget(btn_pdf);
  v->addLayout(printRow);
  return panel;
}

void bankreconClass::setTabOrder() {
  form::chainTabs({var_ac_code, btn_search, var_ac_name, var_year, var_month, var_search,
                   var_bookbal, btn_import, calculator->display(), chartac_Table, txt_bill_area,
                   btn_save, btn_print, btn_pdf, frame_->logoutButton()});
}

void bankreconClass::show() {
  // The grid read afresh may no longer be what the held statement was written from.
  shown_.reset();
  const std::string code = db::utf8(var_ac_code->text());
  const std::string year = db::utf8(var_year->text());
  const std::string month = db::utf8(var_month->currentText());
  op::fill(window_, chartac_Table, [&](SQLite::Database &conn, RowSink &rows) {
    rows.clear();
    bankrecon::bankLines(conn, code, bankrecon::monthStart(year, month),
                         bankrecon::monthEnd(year, month), rows);
  });
}

void bankreconClass::search() {
  const QString balanceText = var_search->text();
  if (balanceText.isEmpty() || var_ac_code->text().isEmpty() || var_year->text().isEmpty() ||
      var_month->currentText() == form::kSelect) {
    dialogs::error(window_, dialogs::kSearchRequired);
    return;
  }
  const std::string code = db::utf8(var_ac_code->text());
  const std::string year = db::utf8(var_year->text());
  const std::string month = db::utf8(var_month->currentText());
  // The statement of another month or account is a new text: its document is built on another
  // thread while the lines are read. A Search of the month shown changes a few of its lines.
  std::optional<LineDocumentBuilder> lines;
  if (!statementText_ || !shown_ || shown_->code != code || shown_->year != year ||
      shown_->month != month)
    lines.emplace(*txt_bill_area->document());
  std::string lineText;
  const bankrecon::OutstandingObserver toDocument =
      lines ? bankrecon::OutstandingObserver(
                  [&lines, &lineText](const bankrecon::OutstandingLine &line) {
                    lineText.clear();
                    bankrecon::appendStatementLine(lineText, line);
                    lines->add(line.id, lineText);
                  })
            : bankrecon::OutstandingObserver();
  shown_.reset();
  bankrecon::StatementInput in;
  in.monthEnd = bankrecon::monthEnd(year, month);
  in.bankBalance = db::utf8(balanceText);

  // The grid, the account's name, the book balance and the statement's outstanding lines come
  // from one snapshot, so that a line another program posts meanwhile cannot set the statement
  // apart from its book balance.
  bankrecon::SearchRead read;
  bool cancelled = false;
  const bool listed = op::fill(window_, chartac_Table, [&](SQLite::Database &conn, RowSink &rows) {
    try {
      bankrecon::search(conn, code, bankrecon::monthStart(year, month), in.monthEnd, rows, read,
                        toDocument);
    } catch (const Cancelled &) {
      cancelled = true; // the Search ends with the grid as it was
      throw;
    }
  });
  if (cancelled)
    return;
  // Lines that could not be listed: the statement still reads what it needs, on its own.
  if (!listed && !read.listed)
    op::read(window_, [&](SQLite::Database &conn) {
      bankrecon::searchStatement(conn, code, in.monthEnd, read);
    });
  if (!read.named)
    return; // the chart could not be read: reported
  if (!read.accountName) {
    dialogs::error(window_, kAccountNotFound);
    return;
  }
  const std::string bankBalance = in.bankBalance;
  std::optional<bankrecon::StatementInput> written =
      showStatement(read, std::move(in), listed && lines ? &*lines : nullptr);
  // A tick later rewrites the statement from this rather than reading every line again.
  if (written && listed)
    shown_ = Shown{.code = code,
                   .year = year,
                   .month = month,
                   .bankBalance = bankBalance,
                   .in = std::move(*written)};
}

std::optional<bankrecon::StatementInput> bankreconClass::showStatement(bankrecon::SearchRead &read,
                                                                       bankrecon::StatementInput in,
                                                                       LineDocumentBuilder *lines) {
  in.accountName = *read.accountName;
  var_ac_name->setText(db::fromUtf8(in.accountName));
  bool whole = false;
  op::run(window_, [&] {
    bankrecon::readBankBalance(in.bankBalance);
    StatementArea area([this](const std::string &text) { showStatementText(text); });
    if (!read.bookBalance || !read.outstanding) {
      // The book balance or the outstanding lines failed, as was reported: the head stays.
      if (read.bookBalance)
        var_bookbal->setText(db::fromUtf8(read.bookBalance->text()));
      area.write(bankrecon::statementHead(in));
      return;
    }
    in.bookBalance = *read.bookBalance;
    var_bookbal->setText(db::fromUtf8(in.bookBalance.text()));
    in.outstanding = std::move(*read.outstanding);
    if (lines && showBuilt(*lines, in)) {
      whole = true;
      return;
    }
    bankrecon::writeStatement(in, area);
    whole = true;
  });
  if (!whole)
    return std::nullopt;
  return in;
}

void bankreconClass::double_tap(int row, const QStringList &texts) {
  if (texts.isEmpty())
    return;
  bool isNumber = false;
  const qlonglong id = texts.constFirst().toLongLong(&isNumber);
  // What this window showed under Tick for the line decides what the double-click means.
  const bool shownCleared = texts.value(bankrecon::ColTick) == db::fromUtf8(bankrecon::kCleared);
  bool changed = false;
  if (!op::run(window_, [&] {
        if (!isNumber)
          throw std::runtime_error("the row has no line number");
        changed = db::write(
            [&](SQLite::Database &conn) { return bankrecon::setTick(conn, id, shownCleared); });
      }))
    return;
  if (!changed) {
    // Ticked or unticked elsewhere since the Search: the mark stays, and the list shows it.
    dialogs::error(window_, kTickChangedElsewhere);
    search();
    return;
  }
  dialogs::success(window_, QStringLiteral("Bank recon updated successfully"));
  if (!showTick(row, id, !shownCleared))
    search();
}

bool bankreconClass::showTick(int row, std::int64_t id, bool cleared) {
  RecordModel *records = chartac_Table->records();
  if (!shown_ || records->pages() || row < 0 || row >= records->rowCount() ||
      records->text(row, bankrecon::ColId).toLongLong() != id ||
      shown_->code != db::utf8(var_ac_code->text()) || shown_->year != db::utf8(var_year->text()) ||
      shown_->month != db::utf8(var_month->currentText()) ||
      shown_->bankBalance != db::utf8(var_search->text()))
    return false;
  // Only the tick changed: the book balance and every other line stand as the Search read them.
  RecordTable lines = records->table();
  std::vector<bankrecon::OutstandingLine> outstanding = shown_->in.outstanding;
  bankrecon::markTick(lines, outstanding, static_cast<std::size_t>(row),
                      bankrecon::monthStart(shown_->year, shown_->month), cleared);
  bankrecon::StringSink statement;
  bankrecon::StatementInput in = shown_->in;
  in.outstanding = std::move(outstanding);
  try {
    bankrecon::writeStatement(in, statement);
  } catch (const std::invalid_argument &) {
    // An amount that does not read: the Search reports it as it always does.
    return false;
  }
  const QModelIndex current = chartac_Table->currentIndex();
  records->replace(std::move(lines));
  if (current.isValid() && records->rowCount() > 0)
    chartac_Table->setCurrentIndex(
        records->index(std::min(current.row(), records->rowCount() - 1), current.column()));
  showStatementText(statement.text);
  shown_->in = std::move(in);
  return true;
}

bool bankreconClass::showBuilt(LineDocumentBuilder &lines, const bankrecon::StatementInput &in) {
  bankrecon::StringSink statement;
  try {
    bankrecon::writeStatement(in, statement);
  } catch (const std::invalid_argument &) {
    return false; // written again into the area, which shows it up to the line that failed
  }
  LineDocumentBuilder::Built built = lines.finish();
  const std::string head = bankrecon::statementHead(in);
  const std::string &text = statement.text;
  if (!built.document || built.keys.size() != in.outstanding.size() ||
      !std::equal(
          built.keys.begin(), built.keys.end(), in.outstanding.begin(),
          [](std::int64_t key, const bankrecon::OutstandingLine &l) { return key == l.id; }) ||
      text.size() < head.size() + built.bytes)
    return false;
  QTextDocument *doc = built.document.release();
  QTextDocument *old = txt_bill_area->document();
  doc->setParent(txt_bill_area);
  const bool undo = doc->isUndoRedoEnabled();
  doc->setUndoRedoEnabled(false);
  QTextCursor edit(doc);
  edit.insertText(db::fromUtf8(head));
  edit.movePosition(QTextCursor::End);
  edit.insertText(db::fromUtf8(std::string_view(text).substr(head.size() + built.bytes)));
  doc->setUndoRedoEnabled(undo);

  // The area's first document is its control's and goes with the change; a built one is the
  // area's child, and this screen's to delete, once the new statement is on the screen.
  if (old->parent() == txt_bill_area)
    old->deleteLater();
  writingStatement_ = true;
  txt_bill_area->setDocument(doc);
  watchStatement();
  statementWritten(text);
  return true;
}

void bankreconClass::statementWritten(const std::string &text) {
  QTextDocument *doc = txt_bill_area->document();
  doc->setModified(false);
  txt_bill_area->setTextCursor(QTextCursor(doc));
  txt_bill_area->verticalScrollBar()->setValue(0);
  txt_bill_area->horizontalScrollBar()->setValue(0);
  writingStatement_ = false;
  if (breaksAtLineEndsOnly(text))
    statementText_ = text;
  else
    statementText_.reset();
}

void bankreconClass::watchStatement() {
  // A statement typed over is no longer the one last shown.
  connect(txt_bill_area->document(), &QTextDocument::contentsChange, this, [this] {
    if (!writingStatement_)
      statementText_.reset();
  });
}

void bankreconClass::showStatementText(const std::string &text) {
  writingStatement_ = true;
  const std::optional<bankrecon::ChangedLines> change =
      statementText_ ? bankrecon::changedLines(*statementText_, text) : std::nullopt;
  QTextDocument *doc = txt_bill_area->document();
  // Replacing most of the lines through a cursor costs more than laying the text out afresh
  // (about 105 against 90 ms for 32,548 lines), as a Search of another month would.
  if (change && breaksAtLineEndsOnly(text) &&
      change->oldLines <= static_cast<std::size_t>(doc->blockCount()) / 2) {
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    QTextCursor edit(doc);
    edit.setPosition(doc->findBlockByNumber(static_cast<int>(change->firstLine)).position());
    edit.setPosition(
        doc->findBlockByNumber(static_cast<int>(change->firstLine + change->oldLines)).position(),
        QTextCursor::KeepAnchor);
    edit.insertText(
        db::fromUtf8(std::string_view(text).substr(change->begin, change->newEnd - change->begin)));
    doc->setUndoRedoEnabled(undo);
  } else {
    // The document's own setPlainText, as the area's would do it but without its second pass
    // that sets the plain format on every character again (about an eighth of the time for
    // 32,548 lines); the undo history goes with the old text.
    doc->setPlainText(db::fromUtf8(text));
  }
  statementWritten(text);
}

bool bankreconClass::eventFilter(QObject *watched, QEvent *event) {
  if (watched == chartac_Table && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space &&
      static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
    const QModelIndex current = chartac_Table->currentIndex();
    if (current.isValid())
      double_tap(current.row(), chartac_Table->records()->rowTexts(current.row()));
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void bankreconClass::save_file() {
  const QString path = dialogs::saveFileName(
      window_, {QString(),
                QStringLiteral("txt"),
                {QStringLiteral("Text Files (*.txt)"), QStringLiteral("All Files (*.*)")}});
  if (path.isEmpty()) {
    status_label->setText(QStringLiteral("Save operation cancelled"));
    return;
  }
  // The statement ends with the text area's own closing line end. It is written beside the
  // chosen file and takes its name only once every byte is on the disk, so a full disk or a
  // failed flush leaves an earlier statement of that name as it was, and no temporary file.
  const QByteArray text = (txt_bill_area->toPlainText() + QLatin1Char('\n')).toUtf8();
  // An earlier "File saved" line must not stand beside a failure.
  status_label->clear();
  if (!op::run(window_, [&] {
        safefile::PendingFile file(QFile::encodeName(path).toStdString(),
                                   safefile::Mode::LikeTarget);
        file.write(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
        file.commit();
      }))
    return;
  status_label->setText(dialogs::kFileSaved + path);
}

namespace {

/// The statement area's lines as the rows of a report of one column without a head.
RecordTable statementLines(const QString &text) {
  RecordTable lines;
  for (const QString &line : text.split(QLatin1Char('\n'))) {
    const std::string utf8 = line.toStdString();
    lines.addRow({std::string_view(utf8)});
  }
  return lines;
}

} // namespace

void bankreconClass::print() {
  const RecordTable lines = statementLines(txt_bill_area->toPlainText());
  print_reports(window_, {{QStringLiteral("Bank Reconciliation Statement"),
                           monthLine(),
                           {{QString(), 1, report::Align::Text}},
                           &lines}});
}

void bankreconClass::save_pdf() {
  const RecordTable lines = statementLines(txt_bill_area->toPlainText());
  save_reports_pdf(window_, status_label,
                   {{QStringLiteral("Bank Reconciliation Statement"),
                     monthLine(),
                     {{QString(), 1, report::Align::Text}},
                     &lines}});
}

QString bankreconClass::monthLine() const {
  if (var_year->text().isEmpty() || var_month->currentText() == form::kSelect)
    return {};
  return report::asAtText(
      bankrecon::monthEnd(db::utf8(var_year->text()), db::utf8(var_month->currentText())));
}

void bankreconClass::import_statement() {
  bankimport::start(window_, var_ac_code->text(), [this](const bankimport::Applied &a) {
    var_ac_code->setText(a.acId);
    var_year->setText(a.year);
    form::choose(var_month, a.month);
    var_search->setText(a.balance);
    search();
  });
}

void bankreconClass::update_date_time() { frame_->update_date_time(); }

void bankreconClass::logout() { frame_->logout(); }
