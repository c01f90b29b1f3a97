// screendump: every screen of the program as a record to compare two builds by
// (scripts/compare-screens).
//
//   screendump OUTDIR                 opens every screen on a small fixed ledger and writes, per
//                                     screen, NN-name.txt (its widgets) and NN-name.png
//   screendump --compare DIR_A DIR_B  compares the pictures of two such runs pixel for pixel
//
// It reaches the screens only as a user does: the login window, the dashboard's buttons, the
// widgets by their object names, and the boxes through the dialogs seam. That keeps it building
// on every version of the screens that keeps those.
#include "backup.h"
#include "clock.h"
#include "dialogs.h"
#include "grid.h"
#include "main.h"
#include "pictures.h"
#include "style.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

// ---- Failing loudly: a step that finds no widget stops the run ----

[[noreturn]] void fail(const QString &what) { throw std::runtime_error(what.toStdString()); }

// ---- The boxes: logged with the screen they came up on, never shown ----

class Boxes final : public dialogs::Dialogs {
public:
  QString openAnswer; ///< what the next open-file dialog returns

  QStringList take() { return std::exchange(log_, {}); }

  void error(QWidget *, const QString &text) override {
    add(QStringLiteral("error \"%1\": %2").arg(dialogs::kErrorTitle, text));
  }
  void info(QWidget *, const QString &title, const QString &text) override {
    add(QStringLiteral("info \"%1\": %2").arg(title, text));
  }
  bool confirm(QWidget *, const QString &text) override {
    add(QStringLiteral("confirm (answered No): ") + text);
    return false;
  }
  QString saveFileName(QWidget *, const dialogs::SaveRequest &request) override {
    add(QStringLiteral("save (cancelled): ") + request.title);
    return {};
  }
  QString openFileName(QWidget *, const dialogs::OpenRequest &request) override {
    add(QStringLiteral("open \"%1\" [%2]").arg(request.title, request.filters.join(";;")));
    return std::exchange(openAnswer, {});
  }
  void printPreview(QWidget *, const QString &title, const QPageLayout &,
                    const std::function<void(QPrinter &)> &) override {
    add(QStringLiteral("print preview (closed): ") + title);
  }

private:
  void add(const QString &line) {
    // A box under the busy cursor asks to be read while it says "wait".
    log_ << (QApplication::overrideCursor() ? line + QStringLiteral(" [busy cursor]") : line);
  }
  QStringList log_;
};

// ---- Driving the screens ----

/// Lets queued work run (a pop-up takes the focus on the next turn, windows closed go).
void settle() {
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::qWait(20);
  }
}

template <typename T> T *find(QWidget *root, const char *name) {
  T *w = root->findChild<T *>(QString::fromLatin1(name));
  if (!w)
    fail(QStringLiteral("no %1 named %2 in %3")
             .arg(QLatin1String(T::staticMetaObject.className()), QLatin1String(name),
                  root->objectName()));
  return w;
}

void click(QWidget *root, const char *button) {
  auto *b = find<QAbstractButton>(root, button);
  if (!b->isEnabled())
    fail(QStringLiteral("%1 is disabled").arg(QLatin1String(button)));
  b->click();
  settle();
}

void type(QWidget *root, const char *entry, const QString &text) {
  find<QLineEdit>(root, entry)->setText(text);
}

void choose(QWidget *root, const char *dropDown, const QString &choice) {
  auto *c = find<QComboBox>(root, dropDown);
  const int i = c->findText(choice);
  if (i < 0)
    fail(QStringLiteral("%1 has no choice %2").arg(QLatin1String(dropDown), choice));
  c->setCurrentIndex(i);
}

/// Chooses a row as the keyboard does: the row made current, then Return.
void chooseRow(QWidget *root, const char *grid, int row) {
  auto *view = find<QTableView>(root, grid);
  if (row >= view->model()->rowCount())
    fail(QStringLiteral("%1 has no row %2").arg(QLatin1String(grid)).arg(row));
  view->setFocus();
  view->setCurrentIndex(view->model()->index(row, 0));
  QTest::keyClick(view, Qt::Key_Return);
  settle();
}

/// The newest window opened on `owner` (a screen on the dashboard, the dashboard on the login).
QWidget *newestWindow(QWidget *owner) {
  QWidget *newest = nullptr;
  for (QWidget *w : owner->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
    if (w->isWindow() && w->isVisible())
      newest = w;
  if (!newest)
    fail(QStringLiteral("no window opened on ") + owner->windowTitle());
  return newest;
}

/// Makes `w` the active window, so that its focus shows alike on every run.
void activate(QWidget *w) {
  w->activateWindow();
  w->raise();
  if (!QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }, 2000))
    fail(QStringLiteral("the window did not become active: ") + w->objectName());
  settle();
}

// ---- The record of one screen ----

class Record {
public:
  Record(QString outDir, QString workDir) : out_(std::move(outDir)), work_(std::move(workDir)) {}

  /// Writes NN-name.txt and NN-name.png of `top` and what `boxes` logged since the last one.
  void write(const QString &name, QWidget *top, Boxes &boxes) {
    QString text;
    QTextStream s(&text);
    s << "screen " << name << '\n';
    s << "window " << top->metaObject()->className() << " #" << top->objectName() << " title "
      << quoted(top->windowTitle()) << " size " << top->width() << 'x' << top->height()
      << " modality " << static_cast<int>(top->windowModality()) << '\n';
    s << "boxes\n";
    for (const QString &b : boxes.take())
      s << "  " << clean(b) << '\n';
    QWidget *focus = QApplication::focusWidget();
    s << "focus " << (focus && focus->window() == top ? path(focus, top) : QStringLiteral("-"))
      << '\n';
    s << "tab order\n";
    for (const QString &t : tabOrder(top))
      s << "  " << t << '\n';
    s << "widgets\n";
    tree(s, top, 1);
    s.flush();

    ++count_;
    const QString base =
        QStringLiteral("%1/%2-%3").arg(out_).arg(count_, 2, 10, QLatin1Char('0')).arg(name);
    QFile f(base + QStringLiteral(".txt"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text.toUtf8()) < 0)
      fail(QStringLiteral("cannot write ") + f.fileName());
    if (!top->grab().toImage().save(base + QStringLiteral(".png"), "PNG"))
      fail(QStringLiteral("cannot write ") + base + QStringLiteral(".png"));
  }

private:
  /// The temporary folder's name changes on every run; the texts that show it do not.
  QString clean(QString t) const { return t.replace(work_, QStringLiteral("<work>")); }

  QString quoted(const QString &t) const {
    QString q = clean(t);
    q.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('"'), QStringLiteral("\\\""))
        .replace(QLatin1Char('\n'), QStringLiteral("\\n"))
        .replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    return QLatin1Char('"') + q + QLatin1Char('"');
  }

  static QString name(const QWidget *w) {
    const QString cls = QString::fromLatin1(w->metaObject()->className());
    return w->objectName().isEmpty() ? cls : cls + QLatin1Char('#') + w->objectName();
  }

  /// The widget's names from the window down, so that two widgets of one name tell apart.
  static QString path(const QWidget *w, const QWidget *top) {
    QStringList names;
    for (; w && w != top; w = w->parentWidget())
      if (!w->objectName().isEmpty())
        names.prepend(w->objectName());
    return names.isEmpty() ? QStringLiteral("(window)") : names.join(QLatin1Char('/'));
  }

  /// The widgets Tab visits from the window on, as QWidget::focusNextPrevChild picks them.
  static QStringList tabOrder(QWidget *top) {
    QStringList order;
    int guard = 0;
    for (QWidget *w = top->nextInFocusChain(); w != top && guard < 2000;
         w = w->nextInFocusChain(), ++guard)
      if (w->window() == top && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(top) &&
          w->isEnabled())
        order << name(w) + QStringLiteral(" (") + path(w, top) + QLatin1Char(')');
    return order;
  }

  void tree(QTextStream &s, QWidget *w, int depth) const {
    for (QObject *o : w->children()) {
      auto *child = qobject_cast<QWidget *>(o);
      if (!child || child->isWindow()) // windows of their own get a record of their own
        continue;
      s << QString(depth * 2, QLatin1Char(' ')) << describe(child) << '\n';
      if (auto *view = qobject_cast<QTableView *>(child))
        grid(s, view, depth + 1);
      tree(s, child, depth + 1);
    }
  }

  QString describe(const QWidget *w) const {
    QString d;
    QTextStream s(&d);
    const QRect g = w->geometry();
    s << name(w) << (w->isVisible() ? " shown" : " hidden") << (w->isEnabled() ? "" : " disabled")
      << ' ' << g.x() << ',' << g.y() << ' ' << g.width() << 'x' << g.height();
    if (auto *l = qobject_cast<const QLabel *>(w)) {
      s << " text " << quoted(l->text()) << " align " << static_cast<int>(l->alignment());
      if (!l->pixmap().isNull())
        s << " picture " << l->pixmap().width() << 'x' << l->pixmap().height();
    } else if (auto *b = qobject_cast<const QAbstractButton *>(w)) {
      s << " text " << quoted(b->text());
      if (b->isCheckable())
        s << (b->isChecked() ? " checked" : " unchecked");
      if (auto *p = qobject_cast<const QPushButton *>(w))
        s << (p->isDefault() ? " default" : "") << (p->autoDefault() ? " autodefault" : "");
    } else if (auto *e = qobject_cast<const QLineEdit *>(w)) {
      s << " text " << quoted(e->text()) << " placeholder " << quoted(e->placeholderText())
        << " echo " << static_cast<int>(e->echoMode()) << (e->isReadOnly() ? " readonly" : "")
        << " align " << static_cast<int>(e->alignment());
      if (e->maxLength() != 32767)
        s << " max " << e->maxLength();
    } else if (auto *p = qobject_cast<const QPlainTextEdit *>(w)) {
      s << " text " << quoted(p->toPlainText()) << " placeholder " << quoted(p->placeholderText())
        << (p->isReadOnly() ? " readonly" : "");
    } else if (auto *t = qobject_cast<const QTextEdit *>(w)) {
      s << " text " << quoted(t->toPlainText()) << (t->isReadOnly() ? " readonly" : "");
    } else if (auto *c = qobject_cast<const QComboBox *>(w)) {
      QStringList items;
      for (int i = 0; i < c->count(); ++i)
        items << quoted(c->itemText(i));
      s << " current " << c->currentIndex() << (c->isEditable() ? " editable" : "") << " items ["
        << items.join(QLatin1Char(',')) << ']';
    } else if (auto *gb = qobject_cast<const QGroupBox *>(w)) {
      s << " title " << quoted(gb->title());
    } else if (auto *sp = qobject_cast<const QSpinBox *>(w)) {
      s << " value " << sp->value() << " range " << sp->minimum() << ".." << sp->maximum()
        << " suffix " << quoted(sp->suffix());
    } else if (auto *sb = qobject_cast<const QScrollBar *>(w)) {
      s << " value " << sb->value() << " range " << sb->minimum() << ".." << sb->maximum();
    }
    if (!w->toolTip().isEmpty())
      s << " tooltip " << quoted(w->toolTip());
    if (!w->accessibleName().isEmpty())
      s << " accessible " << quoted(w->accessibleName());
    if (!w->accessibleDescription().isEmpty())
      s << " described " << quoted(w->accessibleDescription());
    if (!w->statusTip().isEmpty())
      s << " statustip " << quoted(w->statusTip());
    if (w->testAttribute(Qt::WA_SetFont))
      s << " font " << quoted(w->font().toString());
    if (w->testAttribute(Qt::WA_SetCursor))
      s << " cursor " << static_cast<int>(w->cursor().shape());
    if (!w->styleSheet().isEmpty())
      s << " sheet " << quoted(w->styleSheet());
    s.flush();
    return d;
  }

  /// Headings, column ids and widths, the row count and the first rows' cells.
  void grid(QTextStream &s, QTableView *view, int depth) const {
    const QString indent(depth * 2, QLatin1Char(' '));
    const QAbstractItemModel *m = view->model();
    if (!m)
      return;
    const auto *records = qobject_cast<const RecordModel *>(m);
    const QStringList ids = records ? records->columnIds() : QStringList();
    s << indent << "grid columns " << m->columnCount() << " rows " << m->rowCount() << " current "
      << view->currentIndex().row() << ',' << view->currentIndex().column() << '\n';
    for (int c = 0; c < m->columnCount(); ++c)
      s << indent << "  column " << c << " id " << quoted(ids.value(c)) << " heading "
        << quoted(m->headerData(c, Qt::Horizontal).toString()) << " width "
        << view->horizontalHeader()->sectionSize(c) << (view->isColumnHidden(c) ? " hidden" : "")
        << '\n';
    const int shown = std::min(m->rowCount(), 30);
    const bool held = records && !records->pages();
    for (int r = 0; r < shown; ++r) {
      QStringList cells;
      for (int c = 0; c < m->columnCount(); ++c)
        cells << quoted(m->index(r, c).data().toString());
      s << indent << "  row " << r;
      if (held && static_cast<std::size_t>(r) < records->table().rowCount())
        s << " role " << static_cast<int>(records->table().role(static_cast<std::size_t>(r)));
      s << (view->selectionModel() && view->selectionModel()->isRowSelected(r, {}) ? " selected"
                                                                                   : "")
        << ": " << cells.join(QStringLiteral(" | ")) << '\n';
    }
  }

  QString out_;
  QString work_;
  int count_ = 0;
};

// ---- The ledger: a small trading business over 2024 and the first half of 2025 ----

/// Runs bookinit in the working folder, as a new user does before the first start.
void runBookinit() {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("BOOKINIT_PASSWORD"), QStringLiteral("123"));
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QStringLiteral(BRENVIK_BIN_DIR "/bookinit"), {});
  if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    fail(QStringLiteral("bookinit failed: ") + QString::fromLocal8Bit(p.readAll()));
}

/// One posting per line: date, journal no, account, amount on it, the other account. The other
/// account takes the opposite amount, the debit line written first, as the journal's Save does.
void seedLedger() {
  struct Posting {
    const char *date, *jr, *account, *amount, *other, *description;
  };
  static constexpr Posting postings[] = {
      {"20240102", "JV001", "3000", "-50000.0", "1200", "Capital injection"},
      {"20240105", "PV001", "1510", "8400.0", "1200", "Shop fittings"},
      {"20240110", "SD001", "1400", "6250.0", "4000", "Invoice INV-1001"},
      {"20240125", "PV002", "6200", "4200.0", "1200", "Salary January"},
      {"20240127", "CS001", "1100", "1185.5", "4000", "Counter sales"},
      {"20240205", "OR001", "1400", "-6250.0", "1200", "Receipt INV-1001"},
      {"20240220", "PV003", "6300", "412.8", "1200", "Electricity and water"},
      {"20240314", "PC001", "6000", "86.4", "1100", "Printer paper"},
      {"20240402", "JV002", "2100", "-20000.0", "1200", "Term loan drawdown"},
      {"20240418", "PD001", "2000", "-5140.0", "5000", "Supplier bill PB-2002"},
      {"20240603", "PV004", "2000", "5140.0", "1200", "Payment PB-2002"},
      {"20240708", "PV005", "6530", "1260.0", "1200", "Insurance premium"},
      {"20240916", "CD001", "1200", "2000.0", "1100", "Cash deposited to bank"},
      {"20241025", "PC002", "3200", "500.0", "1100", "Owner drawing"},
      {"20241227", "OR002", "4100", "-120.35", "1200", "Interest received"},
      {"20250106", "PV006", "6200", "4600.0", "1200", "Salary December"},
      {"20250214", "SD002", "1400", "7980.0", "4000", "Invoice INV-1002"},
      {"20250303", "OR003", "1400", "-7980.0", "1200", "Receipt INV-1002"},
      {"20250317", "PC003", "6400", "64.9", "1100", "Cleaning supplies"},
      {"20250502", "PV007", "6500", "345.0", "1200", "Air-conditioner service"},
      {"20250603", "PV008", "2100", "1250.0", "1200", "Loan instalment"},
      {"20250616", "CS002", "1100", "2310.25", "4000", "Counter sales"},
      {"20250625", "PV009", "6200", "4600.0", "1200", "Salary June"},
      {"20250627", "OR004", "4100", "-98.6", "1200", "Interest received"},
  };
  SQLite::Database db("brenvik.db", SQLite::OPEN_READWRITE);
  SQLite::Transaction tx(db);
  const auto nameOf = [&db](const std::string &code) {
    SQLite::Statement q(db, "SELECT ac_name FROM chartac WHERE ac_id = ?");
    q.bind(1, code);
    if (!q.executeStep())
      fail(QStringLiteral("no account ") + QString::fromStdString(code) + " in the chart");
    return q.getColumn(0).getString();
  };
  SQLite::Statement insert(db, "INSERT INTO gl_tran (ac_id, ac_name, year, month, day, date, "
                               "jr_no, amount, description) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  const auto line = [&](const std::string &date, const char *jr, const std::string &code,
                        const std::string &amount, const std::string &description) {
    insert.reset();
    insert.bind(1, code);
    insert.bind(2, nameOf(code));
    insert.bind(3, date.substr(0, 4));
    insert.bind(4, date.substr(4, 2));
    insert.bind(5, date.substr(6, 2));
    insert.bind(6, date);
    insert.bind(7, jr);
    insert.bind(8, amount);
    insert.bind(9, description);
    insert.exec();
  };
  for (const Posting &p : postings) {
    const std::string amount = p.amount;
    const std::string opposite = amount[0] == '-' ? amount.substr(1) : "-" + amount;
    const std::string account = p.account, other = p.other;
    const std::string first = std::string(p.description) + " " + nameOf(other);
    const std::string second = std::string(p.description) + " " + nameOf(account);
    if (amount[0] == '-') {
      line(p.date, p.jr, other, opposite, second);
      line(p.date, p.jr, account, amount, first);
    } else {
      line(p.date, p.jr, account, amount, first);
      line(p.date, p.jr, other, opposite, second);
    }
  }
  // The bank cleared its lines up to May 2025 but for the May service, the cash count every line
  // of 2024: two accounts ticked.
  db.exec("UPDATE gl_tran SET txt1 = 'x' WHERE ac_id = '1200' AND date < '20250601'"
          " AND jr_no <> 'PV007'");
  db.exec("UPDATE gl_tran SET txt1 = 'x' WHERE ac_id = '1100' AND date < '20250101'");
  db.exec("UPDATE storeinfo SET store_name = 'Harbour Lane Trading', license = 'LLP-2019-0815',"
          " address = '12 Harbour Lane' || char(10) || 'Brenvik 4021',"
          " no_majikan_e = 'E 0412 7781' WHERE sid = 100");
  db.exec("UPDATE user SET email = 'owner@harbourlane.example', contact = '555-0100'"
          " WHERE uid = 100");
  tx.commit();
}

/// The bank's June 2025 statement as its CSV export: semicolons, decimal commas, day-first dates.
QString writeBankStatement() {
  const QByteArray csv = "Date;Description;Amount;Balance\n"
                         "02.06.2025;AIRCON SERVICE;-345,00;24.476,35\n"
                         "03.06.2025;LOAN INSTALMENT;-1.250,00;23.226,35\n"
                         "25.06.2025;SALARY JUNE;-4.600,00;18.626,35\n"
                         "27.06.2025;INTEREST;98,60;18.724,95\n"
                         "30.06.2025;Service charge;-15,00;18.709,95\n";
  QString path = QDir::current().filePath(QStringLiteral("june.csv"));
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(csv) != csv.size())
    fail(QStringLiteral("cannot write ") + path);
  return path;
}

void copyImages(const QString &to) {
  const QDir from(QStringLiteral(BRENVIK_SOURCE_DIR "/images"));
  QDir().mkpath(to);
  for (const QString &name : from.entryList(QDir::Files))
    if (!QFile::copy(from.filePath(name), to + QLatin1Char('/') + name))
      fail(QStringLiteral("cannot copy images/") + name);
}

// ---- Every screen ----

void dumpAll(const QString &outDir, const QString &workDir) {
  Boxes boxes;
  const dialogs::ScopedDialogs useBoxes(&boxes);
  Record rec(outDir, workDir);

  auto *root = new QWidget;
  root->setObjectName(QStringLiteral("loginWindow"));
  const std::unique_ptr<QWidget> rootOwner(root);
  new Login_System(root);
  root->show();
  activate(root);
  rec.write(QStringLiteral("login"), root, boxes);

  type(root, "employee_id", QStringLiteral("100"));
  type(root, "password", QStringLiteral("123"));
  click(root, "btn_admin");
  QWidget *dash = newestWindow(root);
  dash->setObjectName(QStringLiteral("dashboardWindow"));
  // The daily copy that the login starts runs on the event loop; let it end first.
  if (!QTest::qWaitFor([] { return !backup::dailyRunning(); }, 30000))
    fail(QStringLiteral("the daily copy did not end"));
  activate(dash);
  rec.write(QStringLiteral("dashboard"), dash, boxes);

  const auto open = [&](const char *button) {
    click(dash, button);
    QWidget *w = newestWindow(dash);
    w->setObjectName(QString::fromLatin1(button).mid(4) + QStringLiteral("Window"));
    activate(w);
    return w;
  };
  const auto close = [](QWidget *w) {
    w->close();
    settle();
  };

  // The journal: the latest lines on opening, every line, the unbalanced dates, a line and an
  // account chosen; the calculator pad beside it.
  QWidget *w = open("btn_account");
  rec.write(QStringLiteral("journal-opened"), w, boxes);
  click(w, "btn_showall");
  click(w, "btn_checkunbalance");
  rec.write(QStringLiteral("journal"), w, boxes);
  type(w, "var_filter", QStringLiteral("2025"));
  click(w, "btn_filter");
  chooseRow(w, "TransactionTable", 1);
  type(w, "var_search", QStringLiteral("Cash"));
  click(w, "btn_search");
  chooseRow(w, "AccountTable", 0);
  rec.write(QStringLiteral("journal-chosen"), w, boxes);
  auto *pad = find<QWidget>(w, "calculator");
  for (const char *key : {"key_1", "key_2", "key_.", "key_5", "key_*", "key_4", "key_-", "key_3"})
    click(pad, key);
  click(pad, "key_=");
  rec.write(QStringLiteral("calculator"), pad, boxes);
  close(w);

  // The chart of accounts: the expense accounts, one chosen.
  w = open("btn_chartac");
  rec.write(QStringLiteral("chart-opened"), w, boxes);
  choose(w, "var_searchby", QStringLiteral("ac_type"));
  type(w, "var_searchtxt", QStringLiteral("Expense"));
  click(w, "btn_search");
  chooseRow(w, "ChartacTable", 1);
  rec.write(QStringLiteral("chart"), w, boxes);
  close(w);

  // The users: by name, one chosen.
  w = open("btn_user");
  rec.write(QStringLiteral("users-opened"), w, boxes);
  choose(w, "var_searchby", QStringLiteral("Name"));
  type(w, "var_searchtxt", QStringLiteral("%m%"));
  click(w, "btn_search");
  chooseRow(w, "UserTable", 0);
  rec.write(QStringLiteral("users"), w, boxes);
  close(w);

  // The store details: store 100 found and chosen.
  w = open("btn_store");
  rec.write(QStringLiteral("store-opened"), w, boxes);
  type(w, "var_searchtxt", QStringLiteral("100"));
  click(w, "btn_search");
  chooseRow(w, "StoreTable", 0);
  rec.write(QStringLiteral("store"), w, boxes);
  close(w);

  // The removal: the list it would remove (nothing is removed).
  w = open("btn_remove");
  rec.write(QStringLiteral("removal"), w, boxes);
  close(w);

  // The ledger account of the bank over eighteen months, then the lines of a month.
  w = open("btn_ledger");
  rec.write(QStringLiteral("ledger-opened"), w, boxes);
  type(w, "var_year", QStringLiteral("2024"));
  choose(w, "var_month", QStringLiteral("01"));
  type(w, "var_yearto", QStringLiteral("2025"));
  choose(w, "var_monthto", QStringLiteral("06"));
  type(w, "var_search", QStringLiteral("Bank"));
  click(w, "btn_search");
  chooseRow(w, "chartac_Table", 0);
  rec.write(QStringLiteral("ledger"), w, boxes);
  type(w, "var_filter", QStringLiteral("202506"));
  click(w, "btn_filter");
  rec.write(QStringLiteral("ledger-filter"), w, boxes);
  close(w);

  // The bank reconciliation of June 2025, then its import of the bank's June statement.
  w = open("btn_bankrecon");
  rec.write(QStringLiteral("bankrecon-opened"), w, boxes);
  type(w, "var_ac_code", QStringLiteral("1200"));
  type(w, "var_year", QStringLiteral("2025"));
  choose(w, "var_month", QStringLiteral("06"));
  type(w, "var_search", QStringLiteral("18709.95"));
  click(w, "btn_search");
  rec.write(QStringLiteral("bankrecon"), w, boxes);
  boxes.openAnswer = writeBankStatement();
  click(w, "btn_import");
  auto *import = find<QDialog>(w, "bankImportDialog");
  activate(import);
  rec.write(QStringLiteral("bankimport"), import, boxes);
  chooseRow(import, "statementLines", 4);
  rec.write(QStringLiteral("bankimport-chosen"), import, boxes);
  import->reject();
  settle();
  close(w);

  // The statements: the default period on opening, then eighteen months.
  w = open("btn_financereport");
  rec.write(QStringLiteral("statements-opened"), w, boxes);
  type(w, "var_year", QStringLiteral("2024"));
  choose(w, "var_month", QStringLiteral("01"));
  type(w, "var_yearto", QStringLiteral("2025"));
  choose(w, "var_monthto", QStringLiteral("06"));
  click(w, "btn_search");
  rec.write(QStringLiteral("statements"), w, boxes);
  close(w);

  const QStringList left = boxes.take();
  if (!left.isEmpty())
    fail(QStringLiteral("boxes after the last screen: ") + left.join(QStringLiteral("; ")));
}

// ---- Comparing two runs' pictures ----

/// 0 when every picture of `a` has its twin in `b` with the same pixels; else prints each
/// difference and returns 1.
int comparePictures(const QString &a, const QString &b) {
  const QStringList filter{QStringLiteral("*.png")};
  QStringList names = QDir(a).entryList(filter, QDir::Files, QDir::Name);
  for (const QString &n : QDir(b).entryList(filter, QDir::Files, QDir::Name))
    if (!names.contains(n))
      names << n;
  names.sort();
  int differ = 0;
  QTextStream out(stdout);
  for (const QString &n : names) {
    const QString pa = a + QLatin1Char('/') + n, pb = b + QLatin1Char('/') + n;
    if (!QFileInfo::exists(pa) || !QFileInfo::exists(pb)) {
      out << n << ": only in " << (QFileInfo::exists(pa) ? a : b) << '\n';
      ++differ;
      continue;
    }
    const QImage ia = QImage(pa).convertToFormat(QImage::Format_ARGB32);
    const QImage ib = QImage(pb).convertToFormat(QImage::Format_ARGB32);
    if (ia.isNull() || ib.isNull()) {
      out << n << ": cannot be read\n";
      ++differ;
      continue;
    }
    if (ia.size() != ib.size()) {
      out << n << ": size " << ia.width() << 'x' << ia.height() << " against " << ib.width() << 'x'
          << ib.height() << '\n';
      ++differ;
      continue;
    }
    long long pixels = 0;
    QRect box;
    for (int y = 0; y < ia.height(); ++y) {
      const auto *ra = reinterpret_cast<const QRgb *>(ia.constScanLine(y));
      const auto *rb = reinterpret_cast<const QRgb *>(ib.constScanLine(y));
      for (int x = 0; x < ia.width(); ++x)
        if (ra[x] != rb[x]) {
          ++pixels;
          box |= QRect(x, y, 1, 1);
        }
    }
    if (pixels > 0) {
      out << n << ": " << pixels << " pixel(s) differ within " << box.width() << 'x' << box.height()
          << " at " << box.x() << ',' << box.y() << '\n';
      ++differ;
    }
  }
  return differ == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
  const bool compare = argc == 4 && std::string(argv[1]) == "--compare";
  if (!compare && (argc != 2 || argv[1][0] == '-')) {
    std::fprintf(stderr, "usage: screendump OUTDIR\n       screendump --compare DIR_A DIR_B\n");
    return 2;
  }
  // The same pixels on every run: the offscreen platform, its fixed resolution, no scaling.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  for (const char *v : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI",
                        "QT_ENABLE_HIGHDPI_SCALING", "QT_STYLE_OVERRIDE", "QT_QPA_PLATFORMTHEME"})
    unsetenv(v);
  QApplication app(argc, argv);
  if (compare)
    return comparePictures(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));

  try {
    const QString outDir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    if (!QDir().mkpath(outDir))
      fail(QStringLiteral("cannot make ") + outDir);
    // The program's look, with one font and a caret that does not blink, so that no picture
    // depends on the machine's default font or on the moment it was taken.
    app.setApplicationName(QStringLiteral("Brenvik Account"));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    QApplication::setCursorFlashTime(0);
    app.setStyleSheet(style::application());
    pictures::initialise(argv[0]);

    QTemporaryDir work;
    if (!work.isValid())
      fail(QStringLiteral("cannot make a temporary folder"));
    const QString previous = QDir::currentPath();
    QDir::setCurrent(work.path());
    copyImages(work.filePath(QStringLiteral("images")));
    runBookinit();
    seedLedger();
    // Mid-July 2025: the clock lines, the statements' default period and the printed dates.
    const clock_::ScopedNow fixed([] { return QDateTime(QDate(2025, 7, 15), QTime(9, 30, 0)); });
    dumpAll(outDir, QDir(work.path()).canonicalPath());
    QDir::setCurrent(previous);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "screendump: %s\n", e.what());
    return 1;
  }
  return 0;
}
