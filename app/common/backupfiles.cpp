// The copies themselves: made, listed and pruned without any window, so that bookinit's restore
// keeps the ledger it replaces the same way the program does.
#include "backup.h"

#include "clock.h"
#include "db.h"
#include "safefile.h"

#include <SQLiteCpp/Database.h>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace backup {

namespace {

constexpr std::string_view kPrefix = "brenvik-";
constexpr std::string_view kSuffix = ".db";
/// A temporary copy this old belongs to a copy that was killed, not to one still being made.
constexpr auto kLeftoverAge = std::chrono::hours(1);

[[noreturn]] void fail(const std::string &what, int error) {
  throw std::runtime_error(what + ": " + std::strerror(error));
}

/// Makes backups/ owner-only. A symbolic link there is the user's own choice of another place
/// (another disk, say): the copies go into the folder it leads to, private by their own mode,
/// and that folder keeps the mode its owner gave it, since it may hold more than our copies.
void prepareFolder(const fs::path &folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    fail("cannot make " + folder.string(), errno);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    std::error_code ec;
    if (fs::is_symlink(folder, ec) && fs::is_directory(folder, ec))
      return;
    if (error == ELOOP || error == ENOTDIR)
      throw std::runtime_error(folder.string() + " is not a folder");
    fail("cannot open " + folder.string(), error);
  }
  const int changed = ::fchmod(fd, 0700);
  const int error = errno;
  ::close(fd);
  if (changed != 0)
    fail("cannot protect " + folder.string(), error);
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

/// The hidden name safefile gives a copy while it is being made: ".brenvik-....db.<hex>".
bool isTemporaryName(const std::string &name) {
  return name.starts_with("." + std::string(kPrefix)) &&
         name.find(std::string(kSuffix) + ".") != std::string::npos;
}

struct Listed {
  fs::file_time_type made;
  fs::path path;
};

/// The copies with the time the file system recorded for each, oldest first.
std::vector<Listed> listed() {
  std::vector<Listed> out;
  std::error_code ec;
  for (const fs::directory_entry &e : fs::directory_iterator(fs::path(kFolder), ec)) {
    std::error_code fileEc;
    if (!isCopyName(e.path().filename().string()) || !e.is_regular_file(fileEc))
      continue;
    const fs::file_time_type made = e.last_write_time(fileEc);
    if (!fileEc)
      out.push_back({made, e.path()});
  }
  std::sort(out.begin(), out.end(), [](const Listed &a, const Listed &b) {
    return a.made != b.made ? a.made < b.made : a.path < b.path;
  });
  return out;
}

/// Removes the temporaries of copies that were killed part-way, once they are old enough not to
/// be another program's copy in the making.
void removeLeftovers(const fs::path &folder) {
  const fs::file_time_type before = fs::file_time_type::clock::now() - kLeftoverAge;
  std::error_code ec;
  for (const fs::directory_entry &e : fs::directory_iterator(folder, ec)) {
    std::error_code fileEc;
    if (isTemporaryName(e.path().filename().string()) && e.is_regular_file(fileEc) &&
        !e.is_symlink(fileEc) && e.last_write_time(fileEc) < before && !fileEc)
      fs::remove(e.path(), fileEc); // one that stays is tried again at the next copy
  }
}

/// Removes the copies beyond kKept, never the one just made nor `alsoKeep`. The oldest go first
/// by the time the file system recorded, except that copies recorded after the one just made
/// were made under a clock that ran ahead, and go before all others.
void prune(const fs::path &kept, const fs::path &alsoKeep) {
  const std::vector<Listed> all = listed();
  if (all.size() <= kKept)
    return;
  std::error_code ec;
  const fs::file_time_type made = fs::last_write_time(kept, ec);
  std::vector<Listed> others; // the ones that may go
  for (const Listed &l : all) {
    std::error_code sameEc;
    if (l.path.filename() != kept.filename() &&
        (alsoKeep.empty() || !fs::equivalent(l.path, alsoKeep, sameEc)))
      others.push_back(l);
  }
  std::stable_partition(others.begin(), others.end(),
                        [&](const Listed &l) { return !ec && l.made > made; });
  for (std::size_t i = 0; i < all.size() - kKept && i < others.size(); ++i)
    fs::remove(others[i].path, ec); // an old copy that stays is no harm
}

} // namespace

bool isWholeDatabase(std::string_view head, std::uintmax_t size) {
  constexpr std::size_t kHeader = 100;
  if (head.size() < kHeader || head.substr(0, 16) != std::string_view("SQLite format 3\0", 16))
    return false;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(head[i]); };
  const auto bigEndian = [&](std::size_t i) {
    return std::uint32_t{byte(i)} << 24 | std::uint32_t{byte(i + 1)} << 16 |
           std::uint32_t{byte(i + 2)} << 8 | byte(i + 3);
  };
  std::uint32_t pageSize = std::uint32_t{byte(16)} << 8 | byte(17);
  if (pageSize == 1)
    pageSize = 65536;
  if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0 || size % pageSize != 0)
    return false;
  // The size SQLite wrote into the header at the last commit, trusted only when that commit
  // also wrote its change counter there.
  const std::uint32_t pages = bigEndian(28);
  if (pages > 0 && bigEndian(92) == bigEndian(24))
    return size == std::uintmax_t{pages} * pageSize;
  return size >= pageSize;
}

bool isWholeDatabase(const fs::path &file) {
  std::array<char, 100> head{};
  std::ifstream in(file, std::ios::binary);
  in.read(head.data(), head.size());
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(file, ec);
  return !ec && isWholeDatabase(
                    std::string_view(head.data(), static_cast<std::size_t>(in.gcount())), size);
}

std::vector<fs::path> copies() {
  std::vector<fs::path> out;
  for (Listed &l : listed())
    out.push_back(std::move(l.path));
  return out;
}

bool noneOn(const QDate &day) {
  const std::string stamp =
      std::string(kPrefix) + day.toString(QStringLiteral("yyyy-MM-dd-")).toStdString();
  for (const fs::path &p : copies())
    if (p.filename().string().starts_with(stamp) && isWholeDatabase(p))
      return false;
  return true;
}

fs::path take(std::string_view reason, const fs::path &alsoKeep) {
  const fs::path folder(kFolder);
  prepareFolder(folder);
  removeLeftovers(folder);
  const std::string stamp =
      clock_::now().toString(QStringLiteral("yyyy-MM-dd-HHmmss")).toStdString();
  fs::path target;
  for (int n = 0;; ++n) {
    std::string name = std::string(kPrefix) + stamp;
    if (n > 0)
      name += "." + std::to_string(n); // a second copy within the same second, or a name taken
    name += "-" + std::string(reason) + std::string(kSuffix);
    target = folder / name;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(target, ec)))
      break;
  }
  // The copy takes its name only once it is whole and on the disk.
  safefile::PendingFile part(target.string(), safefile::Mode::Private);
  copyLedger(part.path());
  part.commit(safefile::Replace::EmptyFile);
  prune(target, alsoKeep);
  return target;
}

} // namespace backup
