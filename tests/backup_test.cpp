// The copies of the ledger kept in backups/: their names, their privacy and how many are kept.
#include "backup.h"

#include "clock.h"
#include "workdir.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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

} // namespace
