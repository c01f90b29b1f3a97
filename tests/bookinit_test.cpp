// bookinit run as a program in temporary directories, its file read back with SQLite.
#include "ledgerfile.h"
#include "password.h"
#include "totals.h"
#include "workdir.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

struct Outcome {
  int exitCode = -1;
  QString out;
  QString err;
  bool killed = false;
};

/// Starts bookinit in `folder` (default: the working directory), with BOOKINIT_PASSWORD set when
/// `password` is given and the variables of `extra` added.
void start(QProcess &p, const char *password = nullptr, const QString &folder = QString(),
           const QProcessEnvironment &extra = QProcessEnvironment(),
           const QStringList &arguments = {}) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("BOOKINIT_PASSWORD"));
  if (password)
    env.insert(QStringLiteral("BOOKINIT_PASSWORD"), QString::fromUtf8(password));
  env.insert(extra);
  p.setProcessEnvironment(env);
  if (!folder.isEmpty())
    p.setWorkingDirectory(folder);
  p.start(binDir() + QStringLiteral("/bookinit"), arguments);
}

Outcome finish(QProcess &p) {
  if (!p.waitForFinished(60000))
    return {};
  if (p.exitStatus() != QProcess::NormalExit) {
    Outcome killed;
    killed.killed = true;
    return killed;
  }
  return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
          QString::fromUtf8(p.readAllStandardError())};
}

/// Runs bookinit in the working directory, with BOOKINIT_PASSWORD set when `password` is given.
Outcome bookinit(const char *password = nullptr) {
  QProcess p;
  start(p, password);
  return finish(p);
}

QByteArray fileBytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int count(const char *table) {
  return std::stoi(sqlValue(std::string("SELECT count(*) FROM ") + table));
}

std::string mark(const char *table) {
  return sqlValue(std::string("SELECT seq FROM sqlite_sequence WHERE name = '") + table + "'");
}

/// Every row of the four tables, to prove a run changed nothing.
SqlRows everything() {
  SqlRows all;
  for (const char *t : {"storeinfo", "chartac", "gl_tran", "user"}) {
    SqlRows rows = sqlRows(std::string("SELECT * FROM ") + t);
    all.insert(all.end(), rows.begin(), rows.end());
  }
  return all;
}

/// What a folder holds after a run, as the next program to open its brenvik.db would find it.
enum class Left { Nothing, Whole, Incomplete, Broken };

Left inspect(const QString &folder) {
  const QString file = QDir(folder).filePath(QStringLiteral("brenvik.db"));
  if (!QFileInfo::exists(file))
    return Left::Nothing;
  std::string counts;
  try {
    // Read-write, as main and bookinit open it: a hot journal is rolled back first.
    SQLite::Database db(QFile::encodeName(file).toStdString(), SQLite::OPEN_READWRITE);
    if (db.execAndGet("PRAGMA integrity_check").getString() != "ok")
      return Left::Broken;
    try {
      counts = db.execAndGet("SELECT (SELECT count(*) FROM storeinfo WHERE sid = 100) || '/' ||"
                             " (SELECT count(*) FROM chartac) || '/' ||"
                             " (SELECT count(*) FROM gl_tran) || '/' ||"
                             " (SELECT count(*) FROM user WHERE uid IN (100, 101)"
                             " AND pass LIKE '$argon2id$%') || '/' ||"
                             " (SELECT count(*) FROM sqlite_master WHERE type = 'index'"
                             " AND name LIKE 'gl_tran_%')")
                   .getString();
    } catch (const std::exception &) {
      return Left::Incomplete; // a table is missing
    }
  } catch (const std::exception &) {
    return Left::Broken;
  }
  return counts == "1/24/0/2/3" ? Left::Whole : Left::Incomplete;
}

const char *kUniqueness = "UNIQUE constraint failed: chartac.id";

TEST(Bookinit, FirstRunCreatesAndSeedsSilently) {
  TempWorkdir dir(TempWorkdir::Db::None);
  const Outcome r = bookinit();
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.isEmpty());
  EXPECT_TRUE(r.err.isEmpty());

  EXPECT_EQ(count("storeinfo"), 1);
  EXPECT_EQ(count("chartac"), 24);
  EXPECT_EQ(count("gl_tran"), 0);
  EXPECT_EQ(count("user"), 2);
  EXPECT_EQ(mark("storeinfo"), "100");
  EXPECT_EQ(mark("chartac"), "24");
  EXPECT_EQ(mark("user"), "101");

  EXPECT_EQ(sqlRows("SELECT sid, store_name, license, address, no_majikan_e FROM storeinfo"),
            (SqlRows{{"100", "My Store", "", "", "<NULL>"}}));
  // Row 24 comes last by key although its code sorts between 2100 and 3000.
  EXPECT_EQ(
      sqlRows("SELECT id, ac_id, ac_name, ac_type, statement_type, trial_balance FROM "
              "chartac WHERE id IN (1, 13, 24) ORDER BY id"),
      (SqlRows{{"1", "1100", "Cash on Hand", "Current Assets", "Balance Sheet", "<NULL>"},
               {"13", "4000", "Sales Income", "Income", "Income Statement", "<NULL>"},
               {"24", "2200", "Accruals", "Current Liabilities", "Balance Sheet", "<NULL>"}}));
  EXPECT_EQ(sqlRows("SELECT uid, name, utype, status, email, contact FROM user ORDER BY uid"),
            (SqlRows{{"100", "Admin", "Admin", "Active", "<NULL>", "<NULL>"},
                     {"101", "Employee", "Employee", "Active", "<NULL>", "<NULL>"}}));

  // The seeded users log in with the initial password, which is never stored as typed.
  for (const char *uid : {"100", "101"}) {
    const std::string pass = sqlValue(std::string("SELECT pass FROM user WHERE uid = ") + uid);
    EXPECT_NE(pass, "123");
    EXPECT_TRUE(password::isStoredForm(pass));
    EXPECT_TRUE(password::verify("123", pass));
    EXPECT_FALSE(password::verify("124", pass));
  }

  // Keys continue after the seed: the next account is 25, the first line 1.
  sqlExec("INSERT INTO chartac (ac_id) VALUES ('7000'); INSERT INTO gl_tran (ac_id) VALUES "
          "('1100')");
  EXPECT_EQ(sqlValue("SELECT max(id) FROM chartac"), "25");
  EXPECT_EQ(sqlValue("SELECT max(id) FROM gl_tran"), "1");
}

TEST(Bookinit, ANewLedgerIsPrivateAndAnEmptyFileCountsAsNone) {
  // main leaves an empty brenvik.db behind when it is started before bookinit.
  for (const bool emptyFile : {false, true}) {
    SCOPED_TRACE(emptyFile ? "an empty brenvik.db" : "no brenvik.db");
    TempWorkdir dir(TempWorkdir::Db::None);
    if (emptyFile) {
      QFile f(dir.file("brenvik.db"));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    const Outcome r = bookinit();
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(inspect(dir.path()), Left::Whole);
    struct stat st {};
    ASSERT_EQ(::stat("brenvik.db", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u)
        << "only its owner may read the ledger and its password hashes";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("brenvik.db")});
  }
}

TEST(Bookinit, ImmediateRerunFailsOnTheChartAndChangesNothing) {
  TempWorkdir dir(TempWorkdir::Db::None);
  ASSERT_EQ(bookinit().exitCode, 0);
  const SqlRows before = everything();
  const Outcome r = bookinit();
  EXPECT_NE(r.exitCode, 0);
  EXPECT_TRUE(r.err.contains(QLatin1String(kUniqueness))) << r.err.toStdString();
  EXPECT_TRUE(r.out.isEmpty());
  EXPECT_EQ(everything(), before);
}

TEST(Bookinit, RerunRestoresTheStoreButNeverPartOfTheChart) {
  TempWorkdir dir(TempWorkdir::Db::None);
  ASSERT_EQ(bookinit().exitCode, 0);
  sqlExec("DELETE FROM storeinfo WHERE sid = 100; DELETE FROM chartac WHERE id = 1;"
          "DELETE FROM user WHERE uid = 101");
  const SqlRows usersBefore = sqlRows("SELECT * FROM user");

  const Outcome r = bookinit();
  EXPECT_NE(r.exitCode, 0);
  EXPECT_TRUE(r.err.contains(QLatin1String(kUniqueness))) << r.err.toStdString();
  EXPECT_EQ(sqlRows("SELECT sid, store_name FROM storeinfo"), (SqlRows{{"100", "My Store"}}));
  EXPECT_EQ(count("chartac"), 23);
  EXPECT_EQ(sqlValue("SELECT count(*) FROM chartac WHERE id = 1"), "0");
  // The run stopped at the chart, so the deleted user stays deleted.
  EXPECT_EQ(sqlRows("SELECT * FROM user"), usersBefore);
}

TEST(Bookinit, RerunOnAnEmptiedChartSeedsItAgainAndRestoresOnlyMissingUsers) {
  TempWorkdir dir(TempWorkdir::Db::None);
  ASSERT_EQ(bookinit().exitCode, 0);
  sqlExec("DELETE FROM chartac; DELETE FROM user WHERE uid = 101;"
          "UPDATE user SET name = 'Boss', email = 'boss@example.com' WHERE uid = 100");
  const SqlRows admin = sqlRows("SELECT * FROM user WHERE uid = 100");

  const Outcome r = bookinit("456");
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(sqlRows("SELECT min(id), max(id), count(*) FROM chartac"),
            (SqlRows{{"1", "24", "24"}}));
  EXPECT_EQ(sqlRows("SELECT * FROM user WHERE uid = 100"), admin);
  EXPECT_EQ(sqlValue("SELECT name FROM user WHERE uid = 101"), "Employee");
  EXPECT_TRUE(password::verify("456", sqlValue("SELECT pass FROM user WHERE uid = 101")));
}

// A file made before the indexes and the totals gets them from a re-run, the totals filled from
// its lines, and the run otherwise ends as any re-run does.
/// The uncleared lines' index as older files have it, which the current one replaces.
const std::string kOlderUnclearedIndex =
    "CREATE INDEX gl_tran_ac_uncleared ON gl_tran(ac_id, date) WHERE txt1 IS NOT 'x'";

TEST(Bookinit, ARerunGivesAnOlderFileItsIndexesAndTotals) {
  TempWorkdir dir(TempWorkdir::Db::None);
  ASSERT_EQ(bookinit().exitCode, 0);
  EXPECT_EQ(sqlValue("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('" +
                     std::string(totals::kDayTable) + "', '" + totals::kMonthTable + "', '" +
                     totals::kDateTable + "', '" + totals::kStaleTable + "')"),
            "4");
  EXPECT_EQ(sqlValue("SELECT count(*) FROM " + std::string(totals::kDateTable)), "0");
  sqlExec("DROP TRIGGER gl_tran_totals_insert; DROP TRIGGER gl_tran_totals_delete;"
          " DROP TRIGGER gl_tran_totals_update; DROP TRIGGER gl_tran_totals_replace;"
          " DROP TRIGGER gl_tran_totals_renumber; DROP TABLE " +
          std::string(totals::kDayTable) +
          ";"
          " DROP TABLE " +
          std::string(totals::kMonthTable) + "; DROP TABLE " + std::string(totals::kDateTable) +
          "; DROP TABLE " + std::string(totals::kStaleTable) +
          ";"
          " DROP INDEX " +
          std::string(ledgerfile::kDateIndex) + "; DROP INDEX " +
          std::string(ledgerfile::kAccountIndex) +
          ";"
          " DROP INDEX " +
          std::string(ledgerfile::kUnclearedIndex) + "; " + kOlderUnclearedIndex +
          ";"
          " INSERT INTO gl_tran (ac_id, date, amount) VALUES ('1100', '20240105', '500.0'),"
          " ('3000', '20240105', '-500.0'), ('1100', '20240210', '0.125'), ('4000', NULL, '-7')");
  const SqlRows before = everything();

  const Outcome r = bookinit();
  EXPECT_NE(r.exitCode, 0);
  EXPECT_TRUE(r.err.contains(QLatin1String(kUniqueness))) << r.err.toStdString();
  EXPECT_EQ(everything(), before);
  EXPECT_EQ(sqlRows("SELECT name FROM sqlite_master WHERE type = 'index'"
                    " AND name LIKE 'gl_tran_%' ORDER BY name"),
            (SqlRows{{std::string(ledgerfile::kAccountIndex)},
                     {std::string(ledgerfile::kUnclearedIndex)},
                     {std::string(ledgerfile::kDateIndex)}}));
  EXPECT_EQ(sqlRows("SELECT ac_id, dated, month, lines, cents, odd FROM " +
                    std::string(totals::kMonthTable) + " ORDER BY ac_id, dated, month"),
            (SqlRows{{"1100", "1", "202401", "1", "50000", "0"},
                     {"1100", "1", "202402", "1", "0", "1"},
                     {"3000", "1", "202401", "1", "-50000", "0"},
                     {"4000", "0", "", "1", "-700", "0"}}));
  EXPECT_EQ(sqlRows("SELECT dated, date, lines, cents, odd FROM " +
                    std::string(totals::kDateTable) + " ORDER BY 1, 2"),
            (SqlRows{{"0", "", "1", "-700", "0"},
                     {"1", "20240105", "2", "0", "0"},
                     {"1", "20240210", "1", "0", "1"}}));
  // And the triggers keep them from now on.
  sqlExec("DELETE FROM gl_tran WHERE ac_id = '3000'");
  EXPECT_EQ(
      sqlValue("SELECT cents FROM " + std::string(totals::kDateTable) + " WHERE date = '20240105'"),
      "50000");

  // A second re-run leaves them as they are.
  const SqlRows totals = sqlRows("SELECT * FROM " + std::string(totals::kDayTable));
  EXPECT_NE(bookinit().exitCode, 0);
  EXPECT_EQ(sqlRows("SELECT * FROM " + std::string(totals::kDayTable)), totals);
}

/// `bookinit --upgrade` in the working directory.
Outcome upgrade() {
  QProcess p;
  start(p, nullptr, QString(), QProcessEnvironment(), {QStringLiteral("--upgrade")});
  return finish(p);
}

QStringList filesHere() { return QDir().entryList(QDir::Files, QDir::Name); }

TEST(Bookinit, UpgradeAddsWhatAnOlderLedgerLacksAfterACopyAndNothingElse) {
  TempWorkdir dir(TempWorkdir::Db::None);
  // A folder without a ledger is left alone.
  EXPECT_EQ(upgrade().exitCode, 0);
  EXPECT_TRUE(filesHere().isEmpty());

  ASSERT_EQ(bookinit().exitCode, 0);
  sqlExec("INSERT INTO gl_tran (ac_id, date, amount) VALUES ('1200', '20241203', '-12.5')");
  // A ledger made by this version: nothing to do, no copy.
  EXPECT_EQ(upgrade().exitCode, 0);
  EXPECT_EQ(filesHere(), QStringList{QStringLiteral("brenvik.db")});

  sqlExec("DROP TABLE bank_import; DROP TABLE bank_csv_mapping; DROP INDEX " +
          std::string(ledgerfile::kDateIndex));
  const SqlRows before = everything();
  const Outcome r = upgrade();
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(everything(), before);
  EXPECT_EQ(sqlValue("SELECT count(*) FROM sqlite_master WHERE name IN ('bank_import',"
                     " '" +
                     std::string(ledgerfile::kBankImportIndex) + "', 'bank_csv_mapping', '" +
                     std::string(ledgerfile::kDateIndex) + "')"),
            "4");
  // The ledger as it was is kept in backups/, as private as the ledger (it holds the books and
  // the password hashes).
  EXPECT_EQ(filesHere(), QStringList{QStringLiteral("brenvik.db")});
  const QStringList copies =
      QDir(QStringLiteral("backups")).entryList({QStringLiteral("*-upgrade.db")}, QDir::Files);
  ASSERT_EQ(copies.size(), 1);
  const std::string copyPath = "backups/" + copies[0].toStdString();
  struct stat st {};
  ASSERT_EQ(::stat(copyPath.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  SQLite::Database copy(copyPath, SQLite::OPEN_READONLY);
  EXPECT_EQ(
      copy.execAndGet("SELECT count(*) FROM sqlite_master WHERE name = 'bank_import'").getInt(), 0);
  EXPECT_EQ(copy.execAndGet("SELECT amount FROM gl_tran").getString(), "-12.5");

  // An older file's index of the uncleared lines is replaced by the one that holds their
  // columns; it is no longer up to date while the old one is there.
  sqlExec("DROP INDEX " + std::string(ledgerfile::kUnclearedIndex) + "; " + kOlderUnclearedIndex);
  ASSERT_EQ(upgrade().exitCode, 0);
  EXPECT_EQ(sqlRows("SELECT name FROM sqlite_master WHERE type = 'index'"
                    " AND name LIKE 'gl_tran_ac_uncleared%'"),
            (SqlRows{{std::string(ledgerfile::kUnclearedIndex)}}));
  EXPECT_EQ(sqlValue("PRAGMA freelist_count"), "0") << "the new index takes the old one's pages";
  EXPECT_EQ(everything(), before);

  // A plain re-run on an older file adds the tables too.
  sqlExec("DROP TABLE bank_import");
  EXPECT_NE(bookinit().exitCode, 0);
  EXPECT_EQ(sqlValue("SELECT count(*) FROM sqlite_master WHERE name = 'bank_import'"), "1");
}

TEST(Bookinit, TheInitialPasswordIsASettingOfThreeDigits) {
  TempWorkdir dir(TempWorkdir::Db::None);
  ASSERT_EQ(bookinit("907").exitCode, 0);
  EXPECT_TRUE(password::verify("907", sqlValue("SELECT pass FROM user WHERE uid = 100")));
  EXPECT_FALSE(password::verify("123", sqlValue("SELECT pass FROM user WHERE uid = 100")));

  for (const char *bad : {"", "12", "1234", "12a", " 123", "١٢٣"}) {
    SCOPED_TRACE(bad);
    TempWorkdir fresh(TempWorkdir::Db::None);
    const Outcome r = bookinit(bad);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains(QLatin1String("BOOKINIT_PASSWORD"))) << r.err.toStdString();
    // Refused before the file is opened, so nothing is made.
    EXPECT_FALSE(QFile::exists(fresh.file("brenvik.db")));
  }
}

TEST(Bookinit, AFileThatIsNoDatabaseIsReportedAndLeftAlone) {
  TempWorkdir dir(TempWorkdir::Db::None);
  QByteArray junk;
  for (int i = 0; i < 4096; ++i)
    junk.append(char((i * 7919 + 13) % 251));
  {
    QFile f(dir.file("brenvik.db"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(junk);
  }
  const Outcome r = bookinit();
  EXPECT_NE(r.exitCode, 0);
  EXPECT_TRUE(r.err.contains(QLatin1String("not a database"))) << r.err.toStdString();
  QFile f(dir.file("brenvik.db"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), junk);
}

// A file of another program is never made into a ledger; a database without any table is.
TEST(Bookinit, AnotherProgramsDatabaseIsRefusedAndLeftAlone) {
  TempWorkdir dir(TempWorkdir::Db::None);
  {
    SQLite::Database other("brenvik.db", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    other.exec("CREATE TABLE invoices (id INTEGER PRIMARY KEY, total TEXT);"
               "INSERT INTO invoices VALUES (1, '9.50')");
  }
  const QByteArray before = fileBytes(dir.file("brenvik.db"));
  const Outcome r = bookinit();
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains(QLatin1String("holds another program's tables")))
      << r.err.toStdString();
  EXPECT_EQ(fileBytes(dir.file("brenvik.db")), before);

  QFile::remove(dir.file("brenvik.db"));
  {
    SQLite::Database empty("brenvik.db", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    empty.exec("PRAGMA user_version = 7");
  }
  EXPECT_EQ(bookinit().exitCode, 0);
  EXPECT_EQ(inspect(dir.path()), Left::Whole);
}

/// Runs bookinit with `args` in the working directory.
Outcome bookinitWith(const QStringList &args) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("BOOKINIT_PASSWORD"));
  p.setProcessEnvironment(env);
  p.start(binDir() + QStringLiteral("/bookinit"), args);
  return finish(p);
}

/// Adds `n` lines with long descriptions to the ledger open on `db`.
void addLines(SQLite::Database &db, int n, const char *date) {
  SQLite::Statement insert(db, "INSERT INTO gl_tran (ac_id, date, amount, description)"
                               " VALUES ('1200', ?, '10.00', printf('%.*c', 60, 'd'))");
  for (int i = 0; i < n; ++i) {
    insert.bind(1, date);
    insert.exec();
    insert.reset();
  }
}

/// Leaves brenvik.db as a crash in the middle of a large posting leaves it: pages of the
/// unfinished transaction written into the file and the journal that undoes them beside it.
void crashMidPosting(const QString &folder) {
  const QDir d(folder);
  SQLite::Database db(QFile::encodeName(d.filePath("brenvik.db")).toStdString(),
                      SQLite::OPEN_READWRITE);
  db.exec("PRAGMA cache_size = 4"); // the transaction spills its pages into the file
  db.exec("BEGIN");
  addLines(db, 2000, "20260301");
  ASSERT_TRUE(QFile::exists(d.filePath("brenvik.db-journal")));
  for (const char *name : {"brenvik.db", "brenvik.db-journal"})
    ASSERT_TRUE(QFile::copy(d.filePath(name), d.filePath(QString("crashed-") + name)));
  db.exec("ROLLBACK");
}

void putCrashInPlace(const QString &folder) {
  const QDir d(folder);
  for (const char *name : {"brenvik.db", "brenvik.db-journal"}) {
    QFile::remove(d.filePath(name));
    ASSERT_TRUE(QFile::rename(d.filePath(QString("crashed-") + name), d.filePath(name)));
  }
}

// The copy is written over the live file through SQLite, after the journal a crash left there
// has undone the unfinished posting in the live file: the restored ledger is the copy, whole,
// and the ledger it replaced is kept in backups/.
TEST(Restore, ACopyOverALedgerWithACrashJournalIsWholeAndTheOldLedgerIsKept) {
  TempWorkdir dir;
  // The copy is the oldest of the fourteen kept, so the copy of the current ledger taken first
  // must not prune it away.
  ASSERT_TRUE(QDir().mkdir(dir.file("backups")));
  const QString savedName = QStringLiteral("backups/brenvik-2026-02-01-090000-daily.db");
  for (int day = 2; day <= 14; ++day)
    ASSERT_TRUE(QFile::copy(dir.file("brenvik.db"),
                            dir.file(QString("backups/brenvik-2026-02-%1-090000-daily.db")
                                         .arg(day, 2, 10, QLatin1Char('0')))));
  ASSERT_TRUE(QFile::copy(dir.file("brenvik.db"), dir.file(savedName)));
  {
    SQLite::Database saved(savedName.toStdString(), SQLite::OPEN_READWRITE);
    saved.exec("BEGIN");
    addLines(saved, 3000, "20260201");
    saved.exec("COMMIT");
  }
  {
    QFile saved(dir.file(savedName));
    ASSERT_TRUE(saved.open(QIODevice::ReadWrite));
    ASSERT_TRUE(saved.setFileTime(QDateTime::currentDateTime().addDays(-30),
                                  QFileDevice::FileModificationTime));
  }
  const QByteArray savedBytes = fileBytes(dir.file(savedName));

  // The old hand copy over such a pair: the journal is rolled into the copy and breaks it.
  {
    QTemporaryDir hand;
    ASSERT_TRUE(QFile::copy(dir.file("brenvik.db"), hand.filePath("brenvik.db")));
    crashMidPosting(hand.path());
    putCrashInPlace(hand.path());
    QFile::remove(hand.filePath("brenvik.db"));
    ASSERT_TRUE(QFile::copy(dir.file(savedName), hand.filePath("brenvik.db")));
    EXPECT_NE(inspect(hand.path()), Left::Whole) << "the fixture leaves no live journal";
  }

  crashMidPosting(dir.path());
  putCrashInPlace(dir.path());
  const Outcome r = bookinitWith({QStringLiteral("--restore"), savedName});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains(QStringLiteral("restored from ") + savedName)) << r.out.toStdString();
  EXPECT_EQ(sqlValue("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(sqlValue("SELECT count(*) || ' ' || min(date) FROM gl_tran"), "3000 20260201");
  EXPECT_EQ(fileBytes(dir.file(savedName)), savedBytes);

  const QStringList kept = QDir(dir.file("backups")).entryList({"brenvik-*-restore.db"});
  ASSERT_EQ(kept.size(), 1);
  EXPECT_TRUE(r.out.contains(kept[0]));
  SQLite::Database old(QFile::encodeName(dir.file("backups/" + kept[0])).toStdString(),
                       SQLite::OPEN_READONLY);
  EXPECT_EQ(old.execAndGet("PRAGMA integrity_check").getString(), "ok");
  EXPECT_EQ(old.execAndGet("SELECT count(*) FROM gl_tran").getInt(), 0)
      << "the unfinished posting is undone in the kept ledger";
}

// A copy that is no whole ledger, or a current ledger that cannot be kept first, stops the
// restore with the reason; the ledger and the copy stay as they were.
TEST(Restore, ARestoreThatCannotBeDoneChangesNothing) {
  TempWorkdir dir;
  const auto write = [&](const char *name, const QByteArray &bytes) {
    QFile f(dir.file(name));
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
  };
  const struct {
    const char *what;
    QString copy;
    const char *reason;
    std::function<bool()> make;
  } cases[] = {
      {"a missing copy", "no such copy.db", "No such file or directory", [] { return true; }},
      {"a text file", "notes.db", "file is not a database",
       [&] { return write("notes.db", QByteArray(8192, 'n')); }},
      {"another program's database", "other.db", "it holds no ledger",
       [&] {
         SQLite::Database other("other.db", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
         other.exec("CREATE TABLE invoices (id INTEGER PRIMARY KEY)");
         return true;
       }},
      {"a damaged copy", "damaged.db", "damaged",
       [&] {
         if (!QFile::copy(dir.file("brenvik.db"), dir.file("damaged.db")))
           return false;
         {
           SQLite::Database d("damaged.db", SQLite::OPEN_READWRITE);
           d.exec("BEGIN");
           addLines(d, 500, "20260101");
           d.exec("COMMIT");
         }
         QByteArray bytes = fileBytes(dir.file("damaged.db"));
         // Cuts the last pages of the lines' table away, as a copy cut short has them.
         bytes.truncate(bytes.size() - 4 * 4096);
         return write("damaged.db", bytes);
       }},
      {"the ledger itself", "brenvik.db", "brenvik.db itself", [] { return true; }},
      {"a current ledger that cannot be copied first", "good.db",
       "could not be copied to backups first",
       [&] {
         return QFile::copy(dir.file("brenvik.db"), dir.file("good.db")) &&
                QFile::rename(dir.file("brenvik.db"), dir.file("ledger.db")) &&
                write("brenvik.db", QByteArray(8192, 'x'));
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.make());
    const QByteArray ledger = fileBytes(dir.file("brenvik.db"));
    const QByteArray copy = QFile::exists(dir.file(c.copy)) ? fileBytes(dir.file(c.copy)) : "";
    const Outcome r = bookinitWith({QStringLiteral("--restore"), c.copy});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QLatin1String(c.reason))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QLatin1String("The ledger is left as it was.")));
    EXPECT_EQ(fileBytes(dir.file("brenvik.db")), ledger);
    if (QFile::exists(dir.file(c.copy))) {
      EXPECT_EQ(fileBytes(dir.file(c.copy)), copy);
    }
    EXPECT_TRUE(QDir(dir.file("backups")).isEmpty()) << "no copy is kept of a restore not done";
  }
  EXPECT_EQ(bookinitWith({QStringLiteral("--restore")}).exitCode, 2);
}

/// Runs of bookinit on first runs in fresh folders, with the change counter preloaded
/// (tests/support/kill_at_io.c), several at a time.
class Interrupted : public ::testing::Test {
protected:
  struct Run {
    std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
    Outcome outcome;
  };

  /// The environment that preloads the counter with one setting.
  static QProcessEnvironment counter(const char *name, const QString &value) {
    QProcessEnvironment env;
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(BRENVIK_KILL_AT_IO));
    // The sanitizer runtime wants to come first in the library list; the counter comes first.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":verify_asan_link_order=0"));
    env.insert(QString::fromLatin1(name), value);
    return env;
  }

  /// How many changes to the file system a whole first run makes.
  static int changesOfAFirstRun() {
    QTemporaryDir dir;
    const QString count = dir.filePath(QStringLiteral("count"));
    QProcess p;
    start(p, nullptr, dir.path(), counter("BRENVIK_COUNT_FILE", count));
    EXPECT_EQ(finish(p).exitCode, 0);
    QFile f(count);
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toInt() : 0;
  }

  /// Runs bookinit in each run's folder, with `env(k)` for the k-th run (from 1) when given.
  static void runAll(std::vector<Run> &runs,
                     const std::function<QProcessEnvironment(int)> &env = nullptr) {
    constexpr std::size_t kAtOnce = 8;
    for (std::size_t first = 0; first < runs.size(); first += kAtOnce) {
      const std::size_t end = std::min(runs.size(), first + kAtOnce);
      std::vector<std::unique_ptr<QProcess>> batch;
      for (std::size_t i = first; i < end; ++i) {
        batch.push_back(std::make_unique<QProcess>());
        start(*batch.back(), nullptr, runs[i].dir->path(),
              env ? env(int(i) + 1) : QProcessEnvironment());
      }
      for (std::size_t i = first; i < end; ++i)
        runs[i].outcome = finish(*batch[i - first]);
    }
  }

  /// Files in the run's folder other than brenvik.db.
  static int scratchFiles(const Run &run) {
    const QStringList files = QDir(run.dir->path()).entryList(QDir::Files | QDir::Hidden);
    return int(files.size() - files.contains(QStringLiteral("brenvik.db")));
  }
};

TEST_F(Interrupted, AFirstRunKilledAtAnyChangeLeavesNoLedgerOrAWholeOne) {
  const int changes = changesOfAFirstRun();
  ASSERT_GT(changes, 0);
  std::vector<Run> runs(static_cast<std::size_t>(changes));
  runAll(runs, [](int k) { return counter("BRENVIK_KILL_AT", QString::number(k)); });
  std::map<Left, int> left;
  int scratch = 0;
  std::vector<Left> found;
  for (const Run &run : runs) {
    EXPECT_TRUE(run.outcome.killed);
    scratch += scratchFiles(run) > 0;
    found.push_back(inspect(run.dir->path()));
    ++left[found.back()];
  }
  runAll(runs); // once more, uninterrupted, on what each killed run left
  int completed = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE("killed before change " + std::to_string(i + 1));
    if (found[i] == Left::Nothing) {
      EXPECT_EQ(runs[i].outcome.exitCode, 0) << runs[i].outcome.err.toStdString();
    }
    completed += inspect(runs[i].dir->path()) == Left::Whole;
  }
  std::printf(
      "[ figures  ] first run killed before each of its %d changes to the file system: "
      "%d left no ledger, %d a whole one, %d one that passes the integrity check but "
      "lacks tables, indexes or seed rows, %d a broken one; %d left other files beside it; after "
      "%d of %d a second run had made or kept a whole ledger\n",
      changes, left[Left::Nothing], left[Left::Whole], left[Left::Incomplete], left[Left::Broken],
      scratch, completed, changes);
  EXPECT_EQ(left[Left::Incomplete], 0);
  EXPECT_EQ(left[Left::Broken], 0);
  EXPECT_EQ(completed, changes);
}

TEST_F(Interrupted, AFirstRunMeetingAnIoErrorAtAnyChangeStopsWithNoLedgerOrEndsWithAWholeOne) {
  const int changes = changesOfAFirstRun();
  ASSERT_GT(changes, 0);
  std::vector<Run> runs(static_cast<std::size_t>(changes));
  runAll(runs, [](int k) { return counter("BRENVIK_FAIL_AT", QString::number(k)); });
  int whole = 0, stopped = 0, other = 0, scratch = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE("error at change " + std::to_string(i + 1));
    const Outcome &r = runs[i].outcome;
    const Left found = inspect(runs[i].dir->path());
    scratch += scratchFiles(runs[i]) > 0;
    if (r.exitCode == 0 && found == Left::Whole) {
      ++whole;
    } else if (r.exitCode != 0 && !r.killed && found == Left::Nothing) {
      ++stopped;
      EXPECT_FALSE(r.err.trimmed().isEmpty()) << "stopped without saying why";
    } else {
      ++other;
      ADD_FAILURE() << "exit " << r.exitCode << ", ledger " << int(found) << ": "
                    << r.err.toStdString();
    }
  }
  std::printf("[ figures  ] first run with an I/O error at one of its %d changes to the file "
              "system: %d stopped with a message and no ledger, %d went on to a whole ledger, "
              "%d left a ledger that is not whole or reported success wrongly; %d left other "
              "files beside it\n",
              changes, stopped, whole, other, scratch);
  EXPECT_EQ(other, 0);
}

} // namespace

namespace {

/// bookinit --check in the working directory.
Outcome bookinitCheck() {
  QProcess p;
  p.start(binDir() + QStringLiteral("/bookinit"), {QStringLiteral("--check")});
  return finish(p);
}

// The check says whether the totals matched the lines, and leaves them matching; it makes no
// ledger where there is none.
TEST(Bookinit, CheckRepairsTotalsThatDifferFromTheLinesAndSaysSo) {
  TempWorkdir dir(TempWorkdir::Db::None);
  Outcome r = bookinitCheck();
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, QStringLiteral("bookinit: there is no brenvik.db here to check\n"));
  EXPECT_FALSE(QFileInfo::exists(QStringLiteral("brenvik.db")));

  ASSERT_EQ(bookinit().exitCode, 0);
  sqlExec("INSERT INTO gl_tran (ac_id, date, amount) VALUES ('1100', '20240301', '12.64')");
  r = bookinitCheck();
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, QStringLiteral("bookinit: the totals of gl_tran match its lines\n"));

  // Totals written behind the triggers, as a client with triggers off leaves them.
  sqlExec("UPDATE " + std::string(totals::kDayTable) + " SET cents = cents + 10");
  EXPECT_EQ(sqlValue("SELECT cents FROM " + std::string(totals::kMonthTable)), "1274");
  r = bookinitCheck();
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, QStringLiteral("bookinit: the totals of gl_tran did not match its lines; they "
                                  "have been made again from the lines\n"));
  EXPECT_EQ(sqlValue("SELECT cents FROM " + std::string(totals::kMonthTable)), "1264");
  EXPECT_EQ(bookinitCheck().out,
            QStringLiteral("bookinit: the totals of gl_tran match its lines\n"));

  // The rows of zeros that a line's delete leaves match; one that is not all zeros does not.
  sqlExec("DELETE FROM gl_tran");
  EXPECT_EQ(bookinitCheck().out,
            QStringLiteral("bookinit: the totals of gl_tran match its lines\n"));
  sqlExec("UPDATE " + std::string(totals::kDateTable) + " SET cents = 5");
  EXPECT_NE(bookinitCheck().out,
            QStringLiteral("bookinit: the totals of gl_tran match its lines\n"));
  EXPECT_EQ(sqlValue("SELECT count(*) FROM " + std::string(totals::kDateTable)), "0");
}

} // namespace
