// bookinit run as a program in temporary directories, its file read back with SQLite.
#include "password.h"
#include "workdir.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

struct Outcome {
  int exitCode = -1;
  QString out;
  QString err;
};

/// Runs bookinit in the working directory, with BOOKINIT_PASSWORD set when `password` is given.
Outcome bookinit(const char *password = nullptr) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("BOOKINIT_PASSWORD"));
  if (password)
    env.insert(QStringLiteral("BOOKINIT_PASSWORD"), QString::fromUtf8(password));
  p.setProcessEnvironment(env);
  p.start(binDir() + QStringLiteral("/bookinit"), {});
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
    return {};
  return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
          QString::fromUtf8(p.readAllStandardError())};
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

// A file made before the totals gets them from a re-run, filled from its lines, and the run
// otherwise ends as any re-run does.
TEST(Bookinit, ARerunGivesAnOlderFileItsTotals) {
  TempWorkdir dir(TempWorkdir::Db::None);
  ASSERT_EQ(bookinit().exitCode, 0);
  EXPECT_EQ(sqlValue("SELECT count(*) FROM sqlite_master WHERE type = 'table'"
                     " AND name LIKE 'gl_totals_%'"),
            "3");
  EXPECT_EQ(sqlValue("SELECT count(*) FROM gl_totals_date"), "0");
  sqlExec("DROP TRIGGER gl_tran_totals_insert; DROP TRIGGER gl_tran_totals_delete;"
          " DROP TRIGGER gl_tran_totals_update; DROP TABLE gl_totals_day;"
          " DROP TABLE gl_totals_month; DROP TABLE gl_totals_date;"
          " INSERT INTO gl_tran (ac_id, date, amount) VALUES ('1100', '20240105', '500.0'),"
          " ('3000', '20240105', '-500.0'), ('1100', '20240210', '0.125'), ('4000', NULL, '-7')");
  const SqlRows before = everything();

  const Outcome r = bookinit();
  EXPECT_NE(r.exitCode, 0);
  EXPECT_TRUE(r.err.contains(QLatin1String(kUniqueness))) << r.err.toStdString();
  EXPECT_EQ(everything(), before);
  EXPECT_EQ(sqlRows("SELECT ac_id, dated, month, lines, cents, odd FROM gl_totals_month"
                    " ORDER BY ac_id, dated, month"),
            (SqlRows{{"1100", "1", "202401", "1", "50000", "0"},
                     {"1100", "1", "202402", "1", "0", "1"},
                     {"3000", "1", "202401", "1", "-50000", "0"},
                     {"4000", "0", "", "1", "-700", "0"}}));
  EXPECT_EQ(sqlRows("SELECT dated, date, lines, cents, odd FROM gl_totals_date ORDER BY 1, 2"),
            (SqlRows{{"0", "", "1", "-700", "0"},
                     {"1", "20240105", "2", "0", "0"},
                     {"1", "20240210", "1", "0", "1"}}));
  // And the triggers keep them from now on.
  sqlExec("DELETE FROM gl_tran WHERE ac_id = '3000'");
  EXPECT_EQ(sqlValue("SELECT cents FROM gl_totals_date WHERE date = '20240105'"), "50000");

  // A second re-run leaves them as they are.
  const SqlRows totals = sqlRows("SELECT * FROM gl_totals_day");
  EXPECT_NE(bookinit().exitCode, 0);
  EXPECT_EQ(sqlRows("SELECT * FROM gl_totals_day"), totals);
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

} // namespace
