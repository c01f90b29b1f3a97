// The copies of the ledger kept in backups/: their names, their privacy and how many are kept.
#include "backup.h"

#include "clock.h"
#include "workdir.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> names() {
  std::vector<std::string> out;
  for (const fs::path &p : backup::copies())
    out.push_back(p.filename().string());
  return out;
}

TEST(Backup, CopiesAreWholePrivateAndTheNewestFourteenAreKept) {
  TempWorkdir dir;
  sqlExec("INSERT INTO gl_tran (ac_id, date, amount) VALUES ('1100', '20260101', '12.5')");
  QDateTime now(QDate(2026, 1, 1), QTime(9, 0, 0));
  clock_::ScopedNow clock([&now] { return now; });

  const fs::path first = backup::take("daily");
  EXPECT_EQ(first, fs::path("backups/brenvik-2026-01-01-090000-daily.db"));
  EXPECT_EQ(fs::status("backups").permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(first).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // Two copies within one second keep both.
  EXPECT_EQ(backup::take("removal"), fs::path("backups/brenvik-2026-01-01-090000-removal.db"));
  EXPECT_EQ(backup::take("removal"), fs::path("backups/brenvik-2026-01-01-090000.1-removal.db"));
  EXPECT_FALSE(backup::noneOn(QDate(2026, 1, 1)));
  EXPECT_TRUE(backup::noneOn(QDate(2026, 1, 2)));

  // Files that are not copies are never touched.
  std::ofstream("backups/notes.txt") << "mine";
  for (int day = 2; day <= 20; ++day) {
    now = QDateTime(QDate(2026, 1, day), QTime(9, 0, 0));
    backup::take("daily");
  }
  const std::vector<std::string> kept = names();
  ASSERT_EQ(kept.size(), backup::kKept);
  EXPECT_EQ(kept.front(), "brenvik-2026-01-07-090000-daily.db");
  EXPECT_EQ(kept.back(), "brenvik-2026-01-20-090000-daily.db");
  EXPECT_TRUE(fs::exists("backups/notes.txt"));

  // Each copy is the ledger as it was.
  TempWorkdir restored(TempWorkdir::Db::None);
  fs::copy_file(fs::path(dir.path().toStdString()) / "backups" / kept.back(), "brenvik.db");
  EXPECT_EQ(sqlValue("SELECT amount FROM gl_tran WHERE ac_id = '1100'"), "12.5");
}

TEST(Backup, AFailedCopyLeavesNoFileBehind) {
  TempWorkdir dir(TempWorkdir::Db::None);
  std::ofstream("brenvik.db") << "this is no database, but sixteen bytes and more of text";
  EXPECT_THROW(backup::take("removal"), std::exception);
  EXPECT_TRUE(fs::is_empty("backups"));
}

// Fourteen copies from a clock that ran ahead (in the name only, or in the file system's times
// too) must neither push out the real copies nor make each new copy vanish at once.
TEST(Backup, CopiesFromAClockAheadAreThePrunedOnes) {
  for (const bool fileTimesAhead : {false, true}) {
    SCOPED_TRACE(fileTimesAhead ? "file times ahead" : "names ahead");
    TempWorkdir dir;
    QDateTime now(QDate(2099, 6, 1), QTime(12, 0, 0));
    clock_::ScopedNow clock([&now] { return now; });
    const auto ahead = fs::file_time_type::clock::now() + std::chrono::hours(24 * 365 * 73);
    for (int n = 0; n < 14; ++n) {
      now = now.addSecs(1);
      const fs::path p = backup::take("daily");
      if (fileTimesAhead)
        fs::last_write_time(p, ahead + std::chrono::seconds(n));
    }
    for (int day = 1; day <= 14; ++day) {
      now = QDateTime(QDate(2026, 1, day), QTime(9, 0, 0));
      const fs::path made = backup::take("daily");
      EXPECT_TRUE(fs::exists(made)) << made;
    }
    const std::vector<std::string> kept = names();
    ASSERT_EQ(kept.size(), backup::kKept);
    EXPECT_TRUE(std::all_of(kept.begin(), kept.end(), [](const std::string &n) {
      return n.starts_with("brenvik-2026-");
    })) << kept.back();
  }
}

// A file that only has a copy's name is no copy: the day's copy is made beside it. Temporaries
// of copies killed part-way go at the next copy once they are an hour old.
TEST(Backup, AnEmptyFileOfTodaysNameAndOldTemporariesDoNotStayInTheWay) {
  TempWorkdir dir;
  clock_::ScopedNow clock([] { return QDateTime(QDate(2026, 3, 2), QTime(8, 30, 0)); });
  const QDate today(2026, 3, 2);
  fs::create_directory("backups");
  const fs::path empty = "backups/brenvik-2026-03-02-083000-daily.db";
  const fs::path cutShort = "backups/brenvik-2026-03-02-070000-daily.db";
  std::ofstream(empty).close();
  const fs::path stale = "backups/.brenvik-2026-03-01-090000-removal.db.1a2b3c4d";
  const fs::path fresh = "backups/.brenvik-2026-03-02-082959-removal.db.5e6f7a8b";
  std::ofstream(stale) << "part of a copy";
  std::ofstream(fresh) << "a copy being made";
  fs::last_write_time(stale, fs::file_time_type::clock::now() - std::chrono::minutes(61));
  EXPECT_TRUE(backup::noneOn(today));

  const fs::path made = backup::take("daily");
  EXPECT_EQ(made, fs::path("backups/brenvik-2026-03-02-083000.1-daily.db"));
  EXPECT_TRUE(backup::isWholeDatabase(made));
  EXPECT_EQ(fs::file_size(empty), 0u);
  EXPECT_FALSE(backup::noneOn(today));
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(fresh));

  // A copy cut short is no whole database either.
  fs::copy_file(made, cutShort);
  fs::resize_file(cutShort, fs::file_size(made) - 512);
  EXPECT_FALSE(backup::isWholeDatabase(cutShort));
  EXPECT_FALSE(backup::isWholeDatabase(empty));
}

// backups/ as a link to a folder elsewhere: the copy goes there, and that folder keeps its mode.
TEST(Backup, ALinkedFolderGetsTheCopyAndKeepsItsMode) {
  TempWorkdir dir;
  fs::create_directory("elsewhere");
  fs::permissions("elsewhere", fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
  fs::create_directory_symlink("elsewhere", "backups");
  const fs::path made = backup::take("daily");
  EXPECT_TRUE(fs::is_symlink("backups"));
  EXPECT_EQ(fs::status("elsewhere").permissions() & fs::perms::all,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                fs::perms::others_read | fs::perms::others_exec);
  EXPECT_TRUE(backup::isWholeDatabase(fs::path("elsewhere") / made.filename()));
  EXPECT_EQ(fs::status(made).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // A link that leads to no folder is reported, and nothing is made.
  fs::remove("backups");
  fs::create_symlink("no such folder", "backups");
  EXPECT_THROW(backup::take("daily"), std::runtime_error);
  EXPECT_FALSE(fs::exists("no such folder"));
}

} // namespace

namespace {

// A copy is known for the ledger it holds: a change to the ledger after it, and a copy that does
// not carry the ledger's counter (one made by any other means), are not.
TEST(Backup, TheNewestCopyTellsWhetherTheLedgerChangedSince) {
  TempWorkdir dir;
  clock_::ScopedNow clock([] { return QDateTime(QDate(2026, 4, 1), QTime(9, 0, 0)); });
  EXPECT_FALSE(backup::unchangedSinceNewest()) << "no copy yet";
  const fs::path made = backup::take("daily");
  EXPECT_TRUE(backup::unchangedSinceNewest());
  EXPECT_EQ(sqlValue("SELECT count(*) FROM chartac"), "24");

  sqlExec("INSERT INTO gl_tran (ac_id, date, amount) VALUES ('1100', '20260401', '3')");
  EXPECT_FALSE(backup::unchangedSinceNewest());
  backup::take("daily");
  EXPECT_TRUE(backup::unchangedSinceNewest());

  // The same moment of the books copied by SQLite alone is a newer copy that carries no mark.
  {
    SQLite::Database ledger("brenvik.db", SQLite::OPEN_READONLY);
    SQLite::Database other("backups/brenvik-2026-04-01-090001-other.db",
                           SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    sqlite3_backup *b = sqlite3_backup_init(other.getHandle(), "main", ledger.getHandle(), "main");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(sqlite3_backup_step(b, -1), SQLITE_DONE);
    sqlite3_backup_finish(b);
  }
  fs::last_write_time("backups/brenvik-2026-04-01-090001-other.db",
                      fs::file_time_type::clock::now() + std::chrono::seconds(5));
  EXPECT_FALSE(backup::unchangedSinceNewest());

  // The marked copy is still a sound database that holds the ledger.
  TempWorkdir restored(TempWorkdir::Db::None);
  fs::copy_file(fs::path(dir.path().toStdString()) / made, "brenvik.db");
  EXPECT_EQ(sqlValue("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(sqlValue("SELECT count(*) FROM chartac"), "24");
}

// Copied a page at a time, with another program's posting between two steps: the copy starts
// again and holds the posting, and it is known as the ledger's latest state.
TEST(Backup, AChangeBetweenStepsIsInTheCopy) {
  TempWorkdir dir;
  sqlExec("CREATE TABLE pad (x); INSERT INTO pad VALUES (zeroblob(200000))");
  std::optional<fs::path> path;
  {
    backup::Copy copy("daily");
    ASSERT_FALSE(copy.step(1));
    ASSERT_FALSE(copy.step(1));
    EXPECT_GT(copy.pagesTotal(), 50);
    EXPECT_EQ(copy.pagesDone(), 2);
    sqlExec("INSERT INTO gl_tran (ac_id, date, amount) VALUES ('1100', '20260401', '41.25')");
    int steps = 0;
    while (!copy.step(1))
      ++steps;
    EXPECT_GT(steps, 50);
    EXPECT_EQ(copy.pagesDone(), copy.pagesTotal());
    path = copy.path();
  }
  EXPECT_TRUE(backup::unchangedSinceNewest());
  TempWorkdir restored(TempWorkdir::Db::None);
  fs::copy_file(fs::path(dir.path().toStdString()) / *path, "brenvik.db");
  EXPECT_EQ(sqlValue("SELECT amount FROM gl_tran WHERE date = '20260401'"), "41.25");
}

// A copy dropped part-way leaves nothing; the copies stay within three times the ledger's size,
// the oldest going first.
TEST(Backup, ADroppedCopyLeavesNothingAndTheCopiesKeepToTheSizeBudget) {
  TempWorkdir dir;
  {
    backup::Copy copy("removal");
    EXPECT_FALSE(copy.step(1));
  }
  EXPECT_TRUE(fs::is_empty("backups"));

  // Large enough for three times its size to pass the floor of the budget.
  sqlExec("CREATE TABLE pad (x); INSERT INTO pad VALUES (zeroblob(12000000))");
  ASSERT_GT(3 * fs::file_size("brenvik.db"), backup::kBudgetFloor);
  QDateTime now(QDate(2026, 5, 1), QTime(9, 0, 0));
  clock_::ScopedNow clock([&now] { return now; });
  for (int day = 1; day <= 5; ++day) {
    now = QDateTime(QDate(2026, 5, day), QTime(9, 0, 0));
    backup::take("daily");
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"brenvik-2026-05-03-090000-daily.db",
                                               "brenvik-2026-05-04-090000-daily.db",
                                               "brenvik-2026-05-05-090000-daily.db"}));
}

} // namespace
