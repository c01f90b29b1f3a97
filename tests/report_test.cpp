// Printed reports: the statements, the ledger and the reconciliation statement as PDF files and
// through a printer, read back with pdftotext and compared with the rows the screens show.
#include "report.h"

#include "bankrecon.h"
#include "clock.h"
#include "dialogs.h"
#include "financereport.h"
#include "grid.h"
#include "ledger.h"
#include "recorder.h"
#include "ui.h"
#include "workdir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>

#include <sys/resource.h>
#include <unistd.h>

namespace {

QDateTime march1() { return QDateTime(QDate(2024, 3, 1), QTime(9, 30)); }

/// pdftotext's reading of a file, a page per entry, each page a list of lines cut into cells
/// where two or more blanks part them.
using Page = std::vector<QStringList>;

std::vector<Page> pdfPages(const QString &path) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
  EXPECT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  QString text = QString::fromUtf8(p.readAllStandardOutput());
  if (text.endsWith(QLatin1Char('\f')))
    text.chop(1);
  std::vector<Page> pages;
  static const QRegularExpression gap(QStringLiteral("\\s{2,}"));
  for (const QString &page : text.split(QLatin1Char('\f'))) {
    Page lines;
    for (const QString &line : page.split(QLatin1Char('\n'))) {
      if (!line.trimmed().isEmpty())
        lines.push_back(line.trimmed().split(gap));
    }
    pages.push_back(lines);
  }
  return pages;
}

QString tool(const QString &program, const QStringList &args) {
  QProcess p;
  p.start(program, args);
  EXPECT_TRUE(p.waitForFinished(60000));
  return QString::fromUtf8(p.readAllStandardOutput());
}

/// A row as the PDF should read: its cells that hold text, without their leading blanks.
QStringList cellsOf(const QStringList &row) {
  QStringList out;
  for (const QString &c : row) {
    if (!c.trimmed().isEmpty())
      out << c.trimmed();
  }
  return out;
}

/// Checks that every row with text appears, in order and whole, as a line of `lines` from
/// `from` on; returns the index after the last row's line.
std::size_t expectRowsInOrder(const Page &lines, const std::vector<QStringList> &rows,
                              std::size_t from = 0) {
  std::size_t at = from;
  for (const QStringList &row : rows) {
    const QStringList want = cellsOf(row);
    if (want.isEmpty())
      continue;
    std::size_t found = at;
    while (found < lines.size() && lines[found] != want)
      ++found;
    if (found == lines.size()) {
      ADD_FAILURE() << "row not found after line " << at << ": "
                    << want.join(QStringLiteral(" | ")).toStdString();
      return at;
    }
    at = found + 1;
  }
  return at;
}

Page joined(const std::vector<Page> &pages) {
  Page all;
  for (const Page &p : pages)
    all.insert(all.end(), p.begin(), p.end());
  return all;
}

bool hasLine(const Page &page, const QStringList &line) {
  return std::find(page.begin(), page.end(), line) != page.end();
}

/// The files whose names begin with a dot (the safe write's temporaries) in `dir`.
QStringList hiddenFiles(const QString &dir) {
  return QDir(dir)
      .entryList(QDir::Files | QDir::Hidden | QDir::System)
      .filter(QRegularExpression(QStringLiteral("^\\.")));
}

QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

const char *kWorkedExample =
    "INSERT INTO gl_tran (ac_id, ac_name, date, amount) VALUES"
    " ('1100', 'Cash on Hand', '20240105', '500.0'), ('3000', 'Owners Capital', '20240105', "
    "'-500.0'),"
    " ('1100', 'Cash on Hand', '20240110', '250.0'), ('4000', 'Sales Income', '20240110', "
    "'-250.0'),"
    " ('6200', 'Salary Expense', '20240120', '80.0'), ('1100', 'Cash on Hand', '20240120', "
    "'-80.0'),"
    " ('1100', 'Cash on Hand', '20240210', '100.0'), ('4000', 'Sales Income', '20240210', "
    "'-100.0');"
    "UPDATE storeinfo SET store_name = 'Harbour Trading', license = 'LN-20417',"
    " address = '12 Quay Street\nPort Vale 4410'";

TEST(PageSize, FollowsTheLocale) {
  const struct {
    const char *locale;
    QPageSize::PageSizeId size;
  } cases[] = {{"en_US", QPageSize::Letter}, {"fr_CA", QPageSize::Letter},
               {"es_MX", QPageSize::Letter}, {"en_PH", QPageSize::Letter},
               {"en_GB", QPageSize::A4},     {"de_DE", QPageSize::A4},
               {"en_AU", QPageSize::A4},     {"C", QPageSize::A4}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.locale);
    const QLocale locale(QString::fromLatin1(c.locale));
    EXPECT_EQ(report::pageSizeFor(locale), c.size);
    const QPageLayout layout = report::pageLayout(locale);
    EXPECT_EQ(layout.pageSize().id(), c.size);
    EXPECT_EQ(layout.orientation(), QPageLayout::Portrait);
    EXPECT_GE(layout.margins(QPageLayout::Millimeter).left(), 10);
    EXPECT_GE(layout.margins(QPageLayout::Millimeter).bottom(), 10);
  }
}

TEST(PeriodLines, FromLedgerDates) {
  EXPECT_EQ(report::periodText("20240101", "20241228"), "Period: 2024/01 to 2024/12");
  EXPECT_EQ(report::asAtText("20241228"), "As at 2024/12/28");
  EXPECT_EQ(report::periodText("19000101", "20240301"), "Period: 1900/01 to 2024/03");
}

// A text wider than its column wraps onto more lines of its row, the rows below move down, and
// every word stays searchable, letters beyond ASCII included.
TEST(ReportLayout, AWideTextWrapsWithinItsRowAndStaysWhole) {
  QTemporaryDir dir;
  const std::string longText =
      "Quarterly settlement of the harbour authority's berthing, pilotage and storage charges "
      "for the cargo landed in March, April and May, less the rebate agreed in writing";
  RecordTable rows;
  rows.addRow({"1", "Café Müller & Søn — Großhandel", "12.5"});
  rows.addRow({"2", longText, "7.0"});
  rows.addRow({"3", "First line\nSecond line", "0.0"});
  rows.addRowAs(RowRole::Total, {"4", "Last", "19.5"});
  using report::Align;
  const std::vector<report::Report> reports{{"Wrapping",
                                             {},
                                             {{"No", 10, Align::Figures},
                                              {"Description", 60, Align::Text},
                                              {"Amount", 20, Align::Figures}},
                                             &rows}};
  const QString path = dir.filePath("wrap.pdf");
  report::writePdf(QFile::encodeName(path).toStdString(), report::pageLayout(QLocale::c()), {},
                   reports, march1());

  const QString raw = tool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).simplified();
  EXPECT_TRUE(raw.contains(QStringLiteral("Café Müller & Søn — Großhandel"))) << raw.toStdString();
  qsizetype at = 0;
  for (const QString &word : QString::fromStdString(longText).split(QLatin1Char(' '))) {
    at = raw.indexOf(word, at);
    ASSERT_GE(at, 0) << "missing or out of order: " << word.toStdString();
  }
  const Page lines = pdfPages(path).at(0);
  const auto lineOf = [&](const QString &text) {
    return std::find_if(lines.begin(), lines.end(),
                        [&](const QStringList &l) { return l.join(' ').contains(text); }) -
           lines.begin();
  };
  const auto wrapped = lineOf(QStringLiteral("in writing"));
  EXPECT_GT(wrapped, lineOf(QStringLiteral("Quarterly settlement"))); // more than one line
  // A line break in a text starts a new line of the same row.
  const auto w = static_cast<std::size_t>(wrapped);
  ASSERT_LT(w + 3, lines.size());
  EXPECT_EQ(lines[w + 1], (QStringList{"3", "First line", "0.0"}));
  EXPECT_EQ(lines[w + 2], QStringList{"Second line"});
  EXPECT_EQ(lines[w + 3], (QStringList{"4", "Last", "19.5"}));
}

class StatementPrint : public ::testing::Test {
protected:
  void SetUp() override {
    sqlExec(kWorkedExample);
    new financereportClass(window.get());
    ui::type(window.get(), "var_year", "2024");
    ui::choose(window.get(), "var_month", "02");
    ui::type(window.get(), "var_yearto", "2024");
    ui::choose(window.get(), "var_monthto", "02");
    ui::click(window.get(), "btn_search");
    boxes.expectNone();
  }
  std::vector<QStringList> rowsOf(const char *grid) {
    return ui::rows(ui::find<RecordGrid>(window.get(), QString::fromLatin1(grid)));
  }
  QString status() { return ui::find<QLabel>(window.get(), "status_label")->text(); }

  TempWorkdir dir;
  clock_::ScopedNow now{&march1};
  DialogRecorder boxes;
  ui::Window window;
};

TEST_F(StatementPrint, RowRolesMarkHeadingsSubTotalsAndTotals) {
  const struct {
    const char *grid;
    const char *text; // the first row with a cell of this text
    RowRole role;
  } cases[] = {
      {"trialbalanceTable", "Trial Balance", RowRole::Heading},
      {"trialbalanceTable", "Cash on Hand", RowRole::Detail},
      {"trialbalanceTable", "AR", RowRole::Heading},
      {"trialbalanceTable", "AR Sub-Total", RowRole::SubTotal},
      {"trialbalanceTable", "Previous Period", RowRole::Detail},
      {"trialbalanceTable", "Bal Check:", RowRole::Total},
      {"incomestatementTable", "Income Statement", RowRole::Heading},
      {"incomestatementTable", "Sales Income", RowRole::Detail},
      {"incomestatementTable", "Gross Profit", RowRole::SubTotal},
      {"incomestatementTable", "Total Expense", RowRole::SubTotal},
      {"incomestatementTable", "Net Income", RowRole::Total},
      {"balancesheetTable", "Balance Sheet", RowRole::Heading},
      {"balancesheetTable", "Non-Current Assets", RowRole::Heading},
      {"balancesheetTable", "Sub-Total", RowRole::SubTotal},
      {"balancesheetTable", "Cash on Hand", RowRole::Detail},
      {"balancesheetTable", "-------------", RowRole::Detail},
      {"balancesheetTable", "Total Assets", RowRole::Total},
      {"balancesheetTable", "(Equity)", RowRole::Heading},
      {"balancesheetTable", "Previous Net Income", RowRole::Detail},
      {"balancesheetTable", "Total Equity + Total Liabilities", RowRole::Total},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.grid) + ": " + c.text);
    const RecordTable &t =
        ui::find<RecordGrid>(window.get(), QString::fromLatin1(c.grid))->records()->table();
    std::size_t row = 0;
    const auto holds = [&](std::size_t r) {
      for (const std::string &cell : t.rowTexts(r))
        if (QString::fromStdString(cell).trimmed() == QLatin1String(c.text))
          return true;
      return false;
    };
    while (row < t.rowCount() && !holds(row))
      ++row;
    ASSERT_LT(row, t.rowCount());
    EXPECT_EQ(t.role(row), c.role);
  }
}

TEST_F(StatementPrint, PdfAllReadsAsTheScreensRowsEachStatementOnItsOwnPage) {
  const QString path = dir.file("statements.pdf");
  boxes.answerSave(path);
  ui::click(window.get(), "btn_pdf_all");
  const std::vector<Box> shown = boxes.take();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, "save");
  EXPECT_EQ(shown[0].save.defaultSuffix, "pdf");
  EXPECT_EQ(status(), "File saved: " + path);

  const std::vector<Page> pages = pdfPages(path);
  ASSERT_EQ(pages.size(), 3u);
  const struct {
    const char *grid;
    const char *title;
    const char *period;
    QStringList heads;
  } statements[] = {
      {"trialbalanceTable",
       "Trial Balance",
       "Period: 2024/02 to 2024/02",
       {"A/c Code", "Name", "Amount"}},
      {"incomestatementTable",
       "Income Statement",
       "Period: 2024/02 to 2024/02",
       {"Account", "Revenue", "Expenses", "Profit"}},
      {"balancesheetTable",
       "Balance Sheet",
       "As at 2024/02/28",
       {"Account", "Assets", "Liabilities", "Total"}},
  };
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(statements[i].title);
    const Page &page = pages[i];
    ASSERT_GE(page.size(), 8u);
    EXPECT_EQ(page[0], QStringList{"Harbour Trading"});
    EXPECT_EQ(page[1], QStringList{"Licence No: LN-20417"});
    EXPECT_EQ(page[2], QStringList{"12 Quay Street"});
    EXPECT_EQ(page[3], QStringList{"Port Vale 4410"});
    EXPECT_EQ(page[4], QStringList{statements[i].title});
    EXPECT_EQ(page[5], QStringList{statements[i].period});
    EXPECT_EQ(page[6], QStringList{"Printed: 2024-03-01 09:30"});
    EXPECT_EQ(page[7], statements[i].heads);
    const std::size_t end = expectRowsInOrder(page, rowsOf(statements[i].grid), 8);
    ASSERT_EQ(end + 1, page.size()) << "lines after the last row";
    EXPECT_EQ(page.back(), QStringList{"Page " + QString::number(i + 1) + " of 3"});
  }

  // Text, not pictures, in fonts the file carries.
  const QStringList fonts =
      tool(QStringLiteral("pdffonts"), {path}).split(QLatin1Char('\n')).mid(2);
  ASSERT_FALSE(fonts.filter(QRegularExpression(QStringLiteral("\\S"))).isEmpty());
  for (const QString &line : fonts) {
    // name type encoding emb sub uni object ID: embedded, and mapped back to Unicode
    const QStringList f = line.simplified().split(QLatin1Char(' '));
    if (f.size() < 6)
      continue;
    EXPECT_EQ(f[f.size() - 5], "yes") << "not embedded: " << line.toStdString();
    EXPECT_EQ(f[f.size() - 3], "yes") << "no Unicode map: " << line.toStdString();
  }
  const QString info = tool(QStringLiteral("pdfinfo"), {path});
  EXPECT_TRUE(info.contains(QStringLiteral("(A4)"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QRegularExpression(
      QStringLiteral("Title:\\s+Trial Balance, Income Statement, Balance Sheet\\n"))))
      << info.toStdString();
}

TEST_F(StatementPrint, PrintGoesToThePrinterWithTheLocalesPageSize) {
  QLocale::setDefault(QLocale(QStringLiteral("en_US")));
  struct Restore {
    ~Restore() { QLocale::setDefault(QLocale::c()); }
  } restore;
  const QString path = dir.file("printed.pdf");
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  boxes.answerPrint(&printer);
  ui::click(window.get(), "btn_print_balancesheet");
  const std::vector<Box> shown = boxes.take();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, "print");
  EXPECT_EQ(shown[0].title, "Balance Sheet");
  EXPECT_FALSE(shown[0].busy);
  EXPECT_EQ(status(), QString()); // printing saves nothing

  const std::vector<Page> pages = pdfPages(path);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(hasLine(pages[0], {"Balance Sheet"}));
  expectRowsInOrder(pages[0], rowsOf("balancesheetTable"));
  EXPECT_EQ(pages[0].back(), QStringList{"Page 1 of 1"});
  EXPECT_TRUE(tool(QStringLiteral("pdfinfo"), {path}).contains(QStringLiteral("(letter)")));
}

TEST_F(StatementPrint, ACancelledFileDialogChangesNothing) {
  boxes.answerSave(QString());
  ui::click(window.get(), "btn_pdf_trialbalance");
  EXPECT_EQ(boxes.take().size(), 1u); // the dialog itself, and no box after it
  EXPECT_EQ(status(), QString());
}

// A write that fails keeps the earlier file and leaves no temporary; the box says why.
TEST_F(StatementPrint, FailedWritesKeepTheEarlierFileAndLeaveNoTemporary) {
  const QString folder = dir.file("out");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QByteArray earlier = "an earlier report";
  rlimit sizeLimit{};

  const struct {
    const char *what;
    std::function<QString()> arrange; // the path to write; an earlier file is there when given
    const char *reason;
    std::function<void()> undo;
  } cases[] = {
      {"a folder of that name",
       [&] {
         QString p = folder + "/taken.pdf";
         QDir().mkpath(p);
         return p;
       },
       "Is a directory", [] {}},
      {"a folder that cannot be written",
       [&] {
         // As root every folder can be written; /proc refuses even root a new file.
         if (::geteuid() == 0)
           return QStringLiteral("/proc/report.pdf");
         QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
         return folder + "/report.pdf";
       },
       "cannot create a file in",
       [&] {
         QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
       }},
      {"a full disk",
       [&] {
         QString p = folder + "/full.pdf";
         writeFile(p, earlier);
         // The file size limit stands in for a full disk: the writes past it fail.
         std::signal(SIGXFSZ, SIG_IGN);
         getrlimit(RLIMIT_FSIZE, &sizeLimit);
         rlimit small = sizeLimit;
         small.rlim_cur = 4096;
         EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
         return p;
       },
       "File too large", [&] { setrlimit(RLIMIT_FSIZE, &sizeLimit); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ui::find<QLabel>(window.get(), "status_label")->setText("File saved: before");
    const QString path = c.arrange();
    const bool hadFile = QFileInfo(path).isFile();
    boxes.answerSave(path);
    ui::click(window.get(), "btn_pdf_all");
    c.undo();
    std::vector<Box> shown = boxes.take();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].kind, "error");
    EXPECT_TRUE(shown[1].text.startsWith("Error due to : ")) << shown[1].text.toStdString();
    EXPECT_TRUE(shown[1].text.contains(QString::fromLatin1(c.reason)))
        << shown[1].text.toStdString();
    EXPECT_FALSE(shown[1].busy);
    EXPECT_EQ(status(), QString());
    if (hadFile) {
      EXPECT_EQ(readAll(path), earlier);
    }
    EXPECT_EQ(hiddenFiles(QFileInfo(path).absolutePath()), QStringList());
  }
}

class LedgerPrint : public ::testing::Test {
protected:
  /// `lines` lines of 1200 Cash at Bank in 2024, one a day, after one line of 2023.
  void post(int lines) {
    std::string sql = "INSERT INTO gl_tran (ac_id, ac_name, date, jr_no, description, amount) "
                      "VALUES ('1200', 'Cash at Bank', '20231215', 'J0', 'Opening', '1000.0')";
    for (int i = 0; i < lines; ++i) {
      const int month = 1 + (i / 28) % 12, day = 1 + i % 28;
      char date[9];
      std::snprintf(date, sizeof date, "2024%02d%02d", month, day);
      sql += ", ('1200', 'Cash at Bank', '" + std::string(date) + "', 'J" + std::to_string(i + 1) +
             "', 'Deposit number " + std::to_string(i + 1) + "', '" + std::to_string(i % 7 + 1) +
             "2.5')";
    }
    sqlExec(sql);
  }
  void show() {
    new ledgerClass(window.get());
    ui::type(window.get(), "var_year", "2024");
    ui::choose(window.get(), "var_month", "01");
    ui::type(window.get(), "var_yearto", "2024");
    ui::choose(window.get(), "var_monthto", "12");
    auto *picker = ui::find<RecordGrid>(window.get(), "chartac_Table");
    for (int r = 0; r < picker->records()->rowCount(); ++r) {
      if (picker->records()->text(r, 1) == "1200")
        ui::clickRow(picker, r);
    }
    grid = ui::find<RecordGrid>(window.get(), "TransactionTable");
  }
  QString status() { return ui::find<QLabel>(window.get(), "status_label")->text(); }

  TempWorkdir dir;
  clock_::ScopedNow now{&march1};
  DialogRecorder boxes;
  ui::Window window;
  RecordGrid *grid = nullptr;
};

TEST_F(LedgerPrint, ALedgerOfThreePagesRepeatsItsHeadsAndNumbersItsPages) {
  post(130);
  show();
  ASSERT_EQ(grid->records()->rowCount(), 131);
  const QString path = dir.file("ledger.pdf");
  boxes.answerSave(path);
  ui::click(window.get(), "btn_pdf");
  EXPECT_EQ(boxes.take().size(), 1u);
  EXPECT_EQ(status(), "File saved: " + path);

  const std::vector<Page> pages = pdfPages(path);
  ASSERT_EQ(pages.size(), 3u);
  const QStringList heads{"ID", "Date", "Jr No", "Description", "Amount", "Balance"};
  EXPECT_TRUE(hasLine(pages[0], {"Ledger Account: 1200 Cash at Bank"}));
  EXPECT_TRUE(hasLine(pages[0], {"Period: 2024/01 to 2024/12"}));
  for (std::size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    EXPECT_EQ(std::count(pages[i].begin(), pages[i].end(), heads), 1);
    EXPECT_EQ(pages[i].back(), QStringList{"Page " + QString::number(i + 1) + " of 3"});
    if (i > 0) {
      EXPECT_EQ(pages[i][0], QStringList{"My Store - Ledger Account: 1200 Cash at Bank"});
    }
  }
  // Every row once, in order, across the pages; the last one on the last page.
  const std::vector<QStringList> rows = ui::rows(grid);
  const Page all = joined(pages);
  expectRowsInOrder(all, rows);
  EXPECT_EQ(std::count(all.begin(), all.end(), cellsOf(rows[60])), 1);
  EXPECT_TRUE(hasLine(pages[2], cellsOf(rows.back())));
  EXPECT_TRUE(hasLine(pages[0], {"b/f", "1000.0", "1000.0"}));
}

TEST_F(LedgerPrint, CancelLeavesNoFileAndKeepsAnEarlierOne) {
  post(3000);
  show();
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "over an earlier file" : "a new file");
    const QString path = dir.file("cancelled.pdf");
    if (earlier)
      writeFile(path, "kept");
    boxes.answerSave(path);
    boxes.cancelProgressAt(4000);
    ui::click(window.get(), "btn_pdf");
    const std::vector<Box> shown = boxes.take();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].kind, "progress");
    EXPECT_EQ(status(), QString());
    EXPECT_EQ(QFileInfo::exists(path), earlier);
    if (earlier) {
      EXPECT_EQ(readAll(path), "kept");
    }
    EXPECT_EQ(hiddenFiles(dir.path()), QStringList());
  }
}

TEST(ReconciliationPrint, TheStatementAreaAsItStandsLineByLine) {
  TempWorkdir dir;
  clock_::ScopedNow now{&march1};
  DialogRecorder boxes;
  ui::Window window;
  sqlExec("INSERT INTO gl_tran (ac_id, ac_name, date, description, amount, txt1) VALUES"
          " ('1200', 'Cash at Bank', '20240203', 'Deposit', '500.0', 'x'),"
          " ('1200', 'Cash at Bank', '20240210', 'Cheque 101', '-120.5', ''),"
          " ('1200', 'Cash at Bank', '20240220', 'Cheque 102', '-44.0', '')");
  new bankreconClass(window.get());
  ui::type(window.get(), "var_ac_code", "1200");
  ui::type(window.get(), "var_year", "2024");
  ui::choose(window.get(), "var_month", "02");
  ui::type(window.get(), "var_search", "500.0");
  ui::click(window.get(), "btn_search");
  boxes.expectNone();
  auto *area = ui::find<QPlainTextEdit>(window.get(), "txt_bill_area");
  area->appendPlainText("Checked by: A. Clerk"); // printed as it stands, edits included

  const QString path = dir.file("reconciliation.pdf");
  boxes.answerSave(path);
  ui::click(window.get(), "btn_pdf");
  EXPECT_EQ(boxes.take().size(), 1u);
  EXPECT_EQ(ui::find<QLabel>(window.get(), "status_label")->text(), "File saved: " + path);

  const std::vector<Page> pages = pdfPages(path);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(hasLine(pages[0], {"Bank Reconciliation Statement"}));
  EXPECT_TRUE(hasLine(pages[0], {"As at 2024/02/28"}));
  std::vector<QStringList> lines;
  for (const QString &l : area->toPlainText().split(QLatin1Char('\n')))
    lines.push_back({l.simplified()});
  ASSERT_GT(lines.size(), 10u);
  expectRowsInOrder(pages[0], lines);
  EXPECT_TRUE(hasLine(pages[0], {"20240210 Cheque 101 -120.5"}));
  EXPECT_EQ(pages[0].back(), QStringList{"Page 1 of 1"});
}

// The real adapter opens Qt's preview, which asks for the pages on the printer it holds.
TEST(PrintSeam, TheRealPreviewPaintsOnItsPrinterWithTheLayoutGiven) {
  const QPageLayout layout = report::pageLayout(QLocale(QStringLiteral("en_US")));
  int painted = 0;
  QPageSize::PageSizeId size = QPageSize::A4;
  const QString unexpected = ui::answerModal<QPrintPreviewDialog>(
      [&] {
        dialogs::qtDialogs().printPreview(nullptr, QStringLiteral("Trial Balance"), layout,
                                          [&](QPrinter &printer) {
                                            ++painted;
                                            size = printer.pageLayout().pageSize().id();
                                          });
      },
      [](QPrintPreviewDialog *d) { d->reject(); });
  EXPECT_EQ(unexpected, QString());
  EXPECT_GE(painted, 1);
  EXPECT_EQ(size, QPageSize::Letter);
}

} // namespace
