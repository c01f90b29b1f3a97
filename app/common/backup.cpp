#include "backup.h"

#include "clock.h"
#include "db.h"
#include "dialogs.h"
#include "op.h"
#include "safefile.h"

#include <SQLiteCpp/Database.h>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>

namespace fs = std::filesystem;

namespace backup {

namespace {

constexpr std::string_view kPrefix = "brenvik-";
constexpr std::string_view kSuffix = ".db";

[[noreturn]] void fail(const std::string &what, int error) {
  throw std::runtime_error(what + ": " + std::strerror(error));
}

void makePrivateFolder(const fs::path &folder) {
  if (::mkdir(folder.c_str(), 0700) != 0) {
    if (errno != EEXIST)
      fail("cannot make " + folder.string(), errno);
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
      throw std::runtime_error(folder.string() + " is not a folder");
  }
  if (::chmod(folder.c_str(), 0700) != 0)
    fail("cannot protect " + folder.string(), errno);
}

/// The whole ledger into the empty database file at `target`.
void copyLedger(const fs::path &target) {
  SQLite::Database source = db::open();
  SQLite::Database copy(target.string(), SQLite::OPEN_READWRITE);
  sqlite3_backup *b = sqlite3_backup_init(copy.getHandle(), "main", source.getHandle(), "main");
  if (!b)
    throw SQLite::Exception(copy.getHandle(), sqlite3_errcode(copy.getHandle()));
  // A writer holding the ledger makes a step busy; wait for it as long as a write would.
  int rc = SQLITE_OK;
  for (int waited = 0;; waited += 50) {
    rc = sqlite3_backup_step(b, -1);
    if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || waited >= db::kBusyTimeoutMs)
      break;
    sqlite3_sleep(50);
  }
  sqlite3_backup_finish(b);
  if (rc != SQLITE_DONE)
    throw SQLite::Exception(sqlite3_errstr(rc), rc);
}

bool isCopyName(const std::string &name) {
  return name.size() > kPrefix.size() + kSuffix.size() && name.starts_with(kPrefix) &&
         name.ends_with(kSuffix);
}

/// Run-wide, so that a failing daily copy asks for attention once, not at every login.
QDate &failedDailyOn() {
  static QDate day;
  return day;
}

} // namespace

std::vector<fs::path> copies() {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const fs::directory_entry &e : fs::directory_iterator(fs::path(kFolder), ec))
    if (isCopyName(e.path().filename().string()) && e.is_regular_file(ec))
      out.push_back(e.path());
  // The names begin with the time in a fixed width, so name order is time order.
  std::sort(out.begin(), out.end());
  return out;
}

bool noneOn(const QDate &day) {
  const std::string stamp =
      std::string(kPrefix) + day.toString(QStringLiteral("yyyy-MM-dd-")).toStdString();
  for (const fs::path &p : copies())
    if (p.filename().string().starts_with(stamp))
      return false;
  return true;
}

fs::path take(std::string_view reason) {
  const fs::path folder(kFolder);
  makePrivateFolder(folder);
  const std::string stamp =
      clock_::now().toString(QStringLiteral("yyyy-MM-dd-HHmmss")).toStdString();
  fs::path target;
  for (int n = 0;; ++n) {
    std::string name = std::string(kPrefix) + stamp;
    if (n > 0)
      name += "." + std::to_string(n); // a second copy within the same second
    name += "-" + std::string(reason) + std::string(kSuffix);
    target = folder / name;
    std::error_code ec;
    if (!fs::exists(target, ec))
      break;
  }
  // The copy takes its name only once it is whole and on the disk.
  safefile::PendingFile part(target.string(), safefile::Mode::Private);
  copyLedger(part.path());
  part.commit(safefile::Replace::EmptyFile);
  std::vector<fs::path> all = copies();
  for (std::size_t i = 0; all.size() > kKept && i < all.size() - kKept; ++i) {
    std::error_code ec;
    fs::remove(all[i], ec); // an old copy that stays is no harm
  }
  return target;
}

bool takeOrWarn(QWidget *parent, std::string_view reason) {
  // A long ledger takes a moment to copy.
  const std::optional<QString> failure = op::attempt([&] { take(reason); });
  if (!failure)
    return true;
  dialogs::error(parent, kFailedText + *failure + QStringLiteral(". The work goes on without it."));
  return false;
}

void dailyOrWarn(QWidget *parent) {
  const QDate today = clock_::now().date();
  if (failedDailyOn() == today || !noneOn(today))
    return;
  if (!takeOrWarn(parent, "daily"))
    failedDailyOn() = today;
}

} // namespace backup
