// The workbook export: what the file holds, read back by an independent reader (openpyxl), and
// the save operation's dialog, messages and status line.
#include "export.h"

#include "fulldisk.h"
#include "grid.h"
#include "numbers.h"
#include "recorder.h"
#include "ui.h"
#include "workbook_reader.h"
#include "workdir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::vector<GridColumn> statementColumns() {
  // Identifiers differ from headings on purpose: the workbook gets the identifiers.
  return {{QStringLiteral("ac_id"), QStringLiteral("A/c Code")},
          {QStringLiteral("ac_name"), QStringLiteral("Name")},
          {QStringLiteral("amount"), QStringLiteral("Amount")},
          {QStringLiteral("Description"), QStringLiteral("Account")}};
}

/// One more row in the grid, as a screen's fill writes it.
void addRow(RecordModel &model, std::initializer_list<Cell> cells) {
  model.fill([&](RowSink &rows) { rows.addRow(cells); });
}

void clearRows(RecordModel &model) { model.replace(RecordTable()); }

QByteArray fileBytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ExportTest : public ::testing::Test {
protected:
  TempWorkdir dir{TempWorkdir::Db::None};
  RecordGrid grid{QStringLiteral("grid"), statementColumns(), nullptr};
  RecordModel &model = *grid.records();
};

TEST_F(ExportTest, WritesIdentifiersThenRowsWithNumberAndTextCells) {
  addRow(model, {"0100", "Cash é 日本 €", "100.0", "line one\nline two"});
  addRow(model, {"   Sub-Total", std::nullopt, "-12.5"}); // a title row: three of four values
  addRow(model, {"", "", "", ""});                        // spacer
  addRow(model, {"20240301", "100", "1e+22", " 1.0"});
  addRow(model, {"-0.0", "0.30000000000000004", "770.0", "12.50"});
  addRow(model, {"only"});
  // Only the amount column holds figures: a code or a description that looks like one is text.
  addRow(model, {"1.0", "12.5", "-99.6", "100.0"});
  using namespace std::string_view_literals;
  addRow(model, {"a\0b"sv, "x\x01y"sv, "\0"sv});
  const QString path = dir.file(QStringLiteral("book.xlsx"));
  exporter::writeWorkbook(model, path.toStdString());

  const Sheet s = readBack(path);
  EXPECT_EQ(s.names.size(), 1);
  const std::vector<SheetRow> expected{
      {"s:ac_id", "s:ac_name", "s:amount", "s:Description"},
      {"s:0100", "s:Cash é 日本 €", "n:100.0", "s:line one\nline two"},
      {"s:   Sub-Total", "", "n:-12.5"},
      {},
      {"s:20240301", "s:100", "n:1e+22", "s: 1.0"},
      // A value that needs 17 significant digits would look like another number, so it stays text.
      {"s:-0.0", "s:0.30000000000000004", "n:770.0", "s:12.50"},
      {"s:only"},
      {"s:1.0", "s:12.5", "n:-99.6", "s:100.0"},
      // A NUL gets the sheet's escape, as the writer gives every other control character,
      // instead of ending the text.
      {"s:a_x0000_b", "s:x_x0001_y", "s:_x0000_"},
  };
  EXPECT_EQ(s.rows, expected);
  EXPECT_EQ(s.styled, 0);
  EXPECT_EQ(s.formulas, 0);
  EXPECT_EQ(s.widths, 0);
}

/// The texts of the number values in the sheet's own XML, in order.
std::vector<std::string> storedNumbers(const QString &path) {
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"),
          {QStringLiteral("-c"),
           QStringLiteral("import re, sys, zipfile\n"
                          "xml = zipfile.ZipFile(sys.argv[1]).read('xl/worksheets/sheet1.xml')\n"
                          "print('\\n'.join(re.findall(r'<v>([^<]*)</v>', xml.decode())))"),
           path});
  if (!p.waitForFinished(60000) || p.exitCode() != 0)
    throw std::runtime_error("cannot read the sheet of " + path.toStdString() + ": " +
                             p.readAllStandardError().toStdString());
  std::vector<std::string> out;
  for (const QByteArray &line : p.readAllStandardOutput().split('\n'))
    if (!line.isEmpty())
      out.push_back(line.toStdString());
  return out;
}

TEST_F(ExportTest, NumberCellsHoldTheDigitsShown) {
  // A print of 16 significant digits would store -99.6 as -99.59999999999999.
  const std::vector<std::string> shown{
      "-99.6", "0.1",     "1500.75",          "100.0",
      "1e+22", "-706.36", "9999999999999.99", "0.30000000000000004"};
  for (const std::string &t : shown)
    addRow(model, {"1100", "Cash", t});
  const QString path = dir.file(QStringLiteral("digits.xlsx"));
  exporter::writeWorkbook(model, path.toStdString());
  // 0.30000000000000004 needs 17 digits and stays text.
  EXPECT_EQ(storedNumbers(path), std::vector<std::string>(shown.begin(), shown.end() - 1));

  // Enough rows for the sheet to be written in many pieces.
  std::vector<std::string> many;
  RecordTable rows;
  for (int i = 0; i < 30000; ++i) {
    many.push_back("-" + std::to_string(i) + ".6");
    rows.addRow({"1100", "Cash", many.back(), "x"});
  }
  model.replace(std::move(rows));
  exporter::writeWorkbook(model, path.toStdString());
  EXPECT_EQ(storedNumbers(path), many);
  const Sheet s = readBack(path);
  ASSERT_EQ(s.rows.size(), 30001u);
  EXPECT_EQ(s.rows[30000], (SheetRow{"s:1100", "s:Cash", "n:-29999.6", "s:x"}));
}

TEST_F(ExportTest, EmptyGridGivesTheIdentifiersRowAlone) {
  const QString path = dir.file(QStringLiteral("empty.xlsx"));
  exporter::writeWorkbook(model, path.toStdString());
  const std::vector<SheetRow> expected{{"s:ac_id", "s:ac_name", "s:amount", "s:Description"}};
  EXPECT_EQ(readBack(path).rows, expected);
}

TEST_F(ExportTest, ReplacesAnExistingFile) {
  const QString path = dir.file(QStringLiteral("again.xlsx"));
  addRow(model, {"first"});
  exporter::writeWorkbook(model, path.toStdString());
  clearRows(model);
  addRow(model, {"second"});
  exporter::writeWorkbook(model, path.toStdString());
  const Sheet s = readBack(path);
  ASSERT_EQ(s.rows.size(), 2u);
  EXPECT_EQ(s.rows[1], SheetRow{"s:second"});
}

TEST_F(ExportTest, NumbersKeepTheirPointUnderADecimalCommaLocale) {
  // Build a decimal-comma locale in a private folder; glibc reads LOCPATH at each setlocale.
  const QString locales = dir.file(QStringLiteral("locales"));
  QDir().mkpath(locales);
  QProcess def;
  def.start(QStringLiteral("localedef"),
            {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
             QStringLiteral("UTF-8"), locales + QStringLiteral("/de_DE.UTF-8")});
  if (!def.waitForFinished(60000) || def.exitCode() != 0)
    GTEST_SKIP() << "localedef cannot build de_DE here";
  const QByteArray oldPath = qgetenv("LOCPATH");
  struct RestoreNumeric {
    std::string name = std::setlocale(LC_NUMERIC, nullptr);
    ~RestoreNumeric() { std::setlocale(LC_NUMERIC, name.c_str()); }
  } restore;
  qputenv("LOCPATH", QFile::encodeName(locales));
  const bool loaded = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  // Loaded now; LOCPATH is needed no longer (and glibc's newlocale leaks while it is set).
  if (oldPath.isNull())
    qunsetenv("LOCPATH");
  else
    qputenv("LOCPATH", oldPath);
  if (!loaded)
    GTEST_SKIP() << "the built locale does not load";
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 12.5);
  EXPECT_STREQ(probe, "12,5") << "the locale under test is not a decimal-comma one";

  addRow(model, {"x", "y", "12.5"});
  addRow(model, {"x", "y", "-99.6"}); // 16 digits would give -99.59999999999999
  const QString path = dir.file(QStringLiteral("komma.xlsx"));
  exporter::writeWorkbook(model, path.toStdString());

  const Sheet s = readBack(path);
  ASSERT_EQ(s.rows.size(), 3u);
  EXPECT_EQ(s.rows[1], (SheetRow{"s:x", "s:y", "n:12.5"}));
  EXPECT_EQ(s.rows[2], (SheetRow{"s:x", "s:y", "n:-99.6"}));
  EXPECT_EQ(storedNumbers(path), (std::vector<std::string>{"12.5", "-99.6"}));
}

TEST_F(ExportTest, RefusedGridsLeaveTheExistingFileAlone) {
  const QString path = dir.file(QStringLiteral("keep.xlsx"));
  addRow(model, {"kept"});
  exporter::writeWorkbook(model, path.toStdString());
  const QByteArray before = fileBytes(path);

  {
    SCOPED_TRACE("a text longer than a cell holds");
    addRow(model, {std::string(32768, 'a')});
    EXPECT_THROW(exporter::writeWorkbook(model, path.toStdString()), std::runtime_error);
    EXPECT_EQ(fileBytes(path), before);
  }
}

class SaveTest : public ExportTest {
protected:
  ui::Window window;
  QLabel *status = new QLabel(window.get());
  DialogRecorder dialogs;
};

TEST_F(SaveTest, CancelShowsTheMessageAndASaveAfterItSetsTheStatus) {
  status->setText(QStringLiteral("File saved: /earlier.xlsx"));
  dialogs.answerSave(QString());
  save_treeview_to_excel(&grid, window.get(), status);
  std::vector<Box> boxes = dialogs.take();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].kind, "save");
  EXPECT_EQ(boxes[0].title, "Save Treeview Data");
  EXPECT_EQ(boxes[0].save.defaultSuffix, "xlsx");
  EXPECT_EQ(boxes[0].save.filters, QStringList{QStringLiteral("Excel (*.xlsx)")});
  EXPECT_EQ(boxes[1].kind, "error");
  EXPECT_EQ(boxes[1].window, window.get());
  EXPECT_EQ(boxes[1].text, "Please choose a location to save the file.");
  EXPECT_EQ(status->text(), "File saved: /earlier.xlsx");

  const QString path = dir.file(QStringLiteral("saved.xlsx"));
  addRow(model, {"1100", "Cash on Hand", "250.0"});
  dialogs.answerSave(path);
  save_treeview_to_excel(&grid, window.get(), status);
  boxes = dialogs.take();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, "save");
  EXPECT_EQ(status->text(), "File saved: " + path);
  EXPECT_EQ(readBack(path).rows.at(1), (SheetRow{"s:1100", "s:Cash on Hand", "n:250.0"}));
}

/// Rows that do not compress to nothing, so that a workbook of them needs some room.
void manyRows(RecordModel &model) {
  model.fill([](RowSink &rows) {
    for (unsigned i = 0; i < 20000; ++i) {
      const std::string text = std::to_string(i * 2654435761u) + " " + std::to_string(i);
      rows.addRow({text, text});
    }
  });
}

TEST_F(SaveTest, AFailedSaveSaysWhyKeepsTheEarlierFileAndEmptiesTheStatusLine) {
  const bool root = ::geteuid() == 0;
  std::optional<Tmpfs> disk;
  const auto mounted = [&](const char *folder) {
    return [&, folder] {
      // Root ignores permissions, and only root may mount: each fault is made the one way.
      if (!root)
        return false;
      disk.emplace(dir.file(QString::fromLatin1(folder)));
      return disk->mounted();
    };
  };
  const auto always = [] { return true; };
  std::optional<FileSizeLimit> limit;
  const QString blocked = dir.file(QStringLiteral("blocked"));
  const struct {
    const char *what;
    QString path;
    const char *reason;
    std::function<bool()> place; // makes the folder; false: this fault cannot be made here
    std::function<bool()> fault; // after the earlier file is saved
  } cases[] = {
      {"a folder that does not exist", dir.file(QStringLiteral("no such folder/book.xlsx")),
       "No such file or directory", always, always},
      {"a text longer than a cell holds", dir.file(QStringLiteral("long.xlsx")), "32,767", always,
       [&] {
         addRow(model, {std::string(32768, 'a')});
         return true;
       }},
      {"a read-only folder", blocked + QStringLiteral("/book.xlsx"), "Permission denied",
       [&] { return !root && QDir().mkpath(blocked); },
       [&] { return QFile::setPermissions(blocked, QFile::ReadOwner | QFile::ExeOwner); }},
      {"a read-only mount", dir.file(QStringLiteral("ro/book.xlsx")), "Read-only file system",
       mounted("ro"), [&] { return disk->readOnly(); }},
      {"a full disk", dir.file(QStringLiteral("full/book.xlsx")), "No space left on device",
       mounted("full"),
       [&] {
         manyRows(model);
         disk->fill();
         return true;
       }},
      // The rows are written with checked writes, so the limit is met with its own reason.
      {"a file size limit", dir.file(QStringLiteral("quota.xlsx")), "File too large", always,
       [&] {
         manyRows(model);
         limit.emplace(64 * 1024);
         return true;
       }},
      // Under a lower one the writer's own scratch file of a part is cut short without a word;
      // the workbook is read back before it takes the name.
      {"a file size limit below a part", dir.file(QStringLiteral("quota2.xlsx")),
       "came out cut short", always,
       [&] {
         limit.emplace(6 * 1024);
         return true;
       }},
  };
  int tried = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    clearRows(model);
    disk.reset();
    if (!c.place())
      continue;
    const QString folder = QFileInfo(c.path).path();
    addRow(model, {"earlier"});
    if (QDir(folder).exists())
      exporter::writeWorkbook(model, c.path.toStdString());
    const QByteArray earlier = fileBytes(c.path);
    ASSERT_TRUE(c.fault());
    ++tried;
    const QStringList files = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden);

    status->setText(QStringLiteral("File saved: /earlier.xlsx"));
    dialogs.answerSave(c.path);
    save_treeview_to_excel(&grid, window.get(), status);
    limit.reset();
    const std::vector<Box> boxes = dialogs.take();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].kind, "error");
    EXPECT_EQ(boxes[1].window, window.get());
    EXPECT_TRUE(boxes[1].text.startsWith(QStringLiteral("Error due to : ")));
    EXPECT_TRUE(boxes[1].text.contains(QLatin1String(c.reason))) << boxes[1].text.toStdString();
    EXPECT_EQ(status->text(), QString()) << "no earlier success is shown for this one";
    EXPECT_EQ(fileBytes(c.path), earlier);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden), files)
        << "a temporary file was left";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor outlived the failure";
    QFile::setPermissions(blocked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  disk.reset();
  std::printf("[ figures  ] save to Excel: %d of %zu kinds of failure made here (mounts need "
              "root, permissions a user other than root)\n",
              tried, std::size(cases));
  EXPECT_GE(tried, 3);

  // Still usable: the next save works.
  clearRows(model);
  addRow(model, {"1100"});
  const QString good = dir.file(QStringLiteral("good.xlsx"));
  dialogs.answerSave(good);
  save_treeview_to_excel(&grid, window.get(), status);
  dialogs.take();
  EXPECT_EQ(status->text(), "File saved: " + good);
}

TEST_F(SaveTest, ASymbolicLinkStaysAndTheFileItLeadsToIsReplacedWithItsPermissions) {
  ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("reports"))));
  const QString target = dir.file(QStringLiteral("reports/year.xlsx"));
  const QString link = dir.file(QStringLiteral("year.xlsx"));
  addRow(model, {"earlier"});
  exporter::writeWorkbook(model, target.toStdString());
  ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                                QFile::WriteUser | QFile::ReadGroup));
  ASSERT_EQ(::symlink("reports/year.xlsx", QFile::encodeName(link).constData()), 0);
  const QByteArray earlier = fileBytes(target);

  // A save through the link that fails part-way leaves the file it leads to as it was.
  manyRows(model);
  {
    FileSizeLimit limit(64 * 1024);
    dialogs.answerSave(link);
    save_treeview_to_excel(&grid, window.get(), status);
  }
  ASSERT_EQ(dialogs.take().size(), 2u);
  EXPECT_EQ(fileBytes(target), earlier);
  EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);

  clearRows(model);
  addRow(model, {"1200", "Cash at Bank", "75.5"});
  dialogs.answerSave(link);
  save_treeview_to_excel(&grid, window.get(), status);
  ASSERT_EQ(dialogs.take().size(), 1u);
  EXPECT_EQ(status->text(), "File saved: " + link);
  EXPECT_EQ(QFileInfo(link).symLinkTarget(), target) << "the link is kept";
  EXPECT_EQ(readBack(target).rows.at(1), (SheetRow{"s:1200", "s:Cash at Bank", "n:75.5"}));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(QDir(dir.file(QStringLiteral("reports"))).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("year.xlsx")});

  // A new file gets what any new file gets here, not the temporary file's private mode.
  const QString fresh = dir.file(QStringLiteral("fresh.xlsx"));
  exporter::writeWorkbook(model, fresh.toStdString());
  QFile plain(dir.file(QStringLiteral("plain")));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  EXPECT_EQ(QFile::permissions(fresh), plain.permissions());
}

// The real Qt dialog: its title, file type and the suffix it adds to a bare name.
TEST_F(ExportTest, RealDialogAddsTheSuffixToABareName) {
  ui::Window window;
  auto *status = new QLabel(window.get());
  QString title, suffix;
  QStringList filters;
  const auto open = [&] { save_treeview_to_excel(&grid, window.get(), status); };
  const QString unexpected = ui::answerModal<QFileDialog>(open, [&](QFileDialog *d) {
    title = d->windowTitle();
    suffix = d->defaultSuffix();
    filters = d->nameFilters();
    d->setDirectory(dir.path());
    // Typed into the name field, as a user would; selectFile() leaves a focused field alone.
    auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(QStringLiteral("ledger"));
    static_cast<QDialog *>(d)->accept(); // QFileDialog::accept, as the Save button runs it
  });

  EXPECT_EQ(unexpected, QString());
  EXPECT_EQ(title, "Save Treeview Data");
  EXPECT_EQ(suffix, "xlsx");
  EXPECT_EQ(filters, QStringList{QStringLiteral("Excel (*.xlsx)")});
  const QString expected = QDir(dir.path()).filePath(QStringLiteral("ledger.xlsx"));
  EXPECT_EQ(status->text(), "File saved: " + expected);
  EXPECT_TRUE(QFile::exists(expected));
}

} // namespace

TEST_F(SaveTest, CancelDuringALongSaveLeavesTheEarlierFileAndTheStatus) {
  const QString path = dir.file(QStringLiteral("report.xlsx"));
  {
    QFile earlier(path);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("the earlier report");
  }
  status->setText(QStringLiteral("File saved: ") + path);
  RecordTable many;
  for (int i = 0; i < 10000; ++i)
    many.addRow({"1100", "Cash on Hand", "250.0", std::to_string(i)});
  model.replace(std::move(many));
  const std::int64_t steps = exporter::workSteps(model.table());
  // Among the rows, just before the file is packed, and once it is packed.
  for (const std::int64_t at : {std::int64_t(4096), steps / 2, steps}) {
    SCOPED_TRACE(at);
    dialogs.answerSave(path);
    dialogs.cancelProgressAt(at);
    save_treeview_to_excel(&grid, window.get(), status);
    const std::vector<Box> boxes = dialogs.take();
    ASSERT_EQ(boxes.size(), 2u) << "the save dialog, then the progress; no message";
    EXPECT_EQ(boxes[1].kind, "progress");
    EXPECT_EQ(boxes[1].window, window.get());
    EXPECT_EQ(fileBytes(path), QByteArray("the earlier report"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("report.xlsx")})
        << "no file is left behind";
    EXPECT_EQ(status->text(), QStringLiteral("File saved: ") + path);
    EXPECT_EQ(model.rowCount(), 10000);
  }
  // Without Cancel the same save goes through.
  dialogs.answerSave(path);
  save_treeview_to_excel(&grid, window.get(), status);
  dialogs.take();
  EXPECT_EQ(readBack(path).rows.size(), 10001u);
}

TEST(RealProgress, ShowsAfterHalfASecondAndItsCancelStopsTheWork) {
  ui::Window window;
  window->show();
  const std::unique_ptr<dialogs::Progress> progress =
      dialogs::qtDialogs().progress(window.get(), QStringLiteral("Writing"), 100);
  EXPECT_TRUE(progress->step(1)) << "a short piece of work shows nothing";
  EXPECT_EQ(window->findChild<QProgressDialog *>(QStringLiteral("progressDialog"))->isVisible(),
            false);
  QElapsedTimer clock;
  clock.start();
  bool goOn = true;
  QProgressDialog *shown = nullptr;
  for (int done = 2; goOn && clock.elapsed() < 5000; ++done) {
    QTest::qWait(20);
    goOn = progress->step(std::min(done, 99));
    shown = window->findChild<QProgressDialog *>(QStringLiteral("progressDialog"));
    if (shown && shown->isVisible() && clock.elapsed() >= dialogs::kProgressDelayMs) {
      EXPECT_EQ(shown->windowModality(), Qt::ApplicationModal);
      EXPECT_EQ(shown->labelText(), QStringLiteral("Writing"));
      auto *cancel = shown->findChild<QPushButton *>();
      ASSERT_NE(cancel, nullptr);
      EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
      QTest::mouseClick(cancel, Qt::LeftButton);
    }
  }
  EXPECT_FALSE(goOn) << "Cancel stops the work";
  EXPECT_GE(clock.elapsed(), dialogs::kProgressDelayMs - 50);
}
