// The copies themselves: made, listed and pruned without any window, so that bookinit's restore
// keeps the ledger it replaces the same way the program does.
#include "backup.h"
#include "clock.h"
#include "db.h"
#include "ledgerfile.h"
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
#include <future>
#include <optional>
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
constexpr const char *kLedger = ledgerfile::kName;
constexpr std::size_t kHeader = 100;
using Header = std::array<unsigned char, kHeader>;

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

std::uint32_t bigEndian(const unsigned char *at) {
  return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 |
         at[3];
}

/// The header of `conn`'s database file as it stands, read through SQLite's own handle of the
/// file: a descriptor of our own, once closed, would drop the locks SQLite holds on it.
Header headerOf(SQLite::Database &conn) {
  sqlite3_file *file = nullptr;
  Header h{};
  if (sqlite3_file_control(conn.getHandle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) !=
          SQLITE_OK ||
      !file || !file->pMethods ||
      file->pMethods->xRead(file, h.data(), static_cast<int>(h.size()), 0) != SQLITE_OK)
    throw std::runtime_error(std::string("cannot read the header of ") + kLedger);
  return h;
}

/// The file change counter, which every commit in rollback-journal mode raises; nothing for a
/// file in write-ahead-log mode, where the counter stays behind the changes.
std::optional<std::uint32_t> changeCounter(const Header &h) {
  if (h[18] == 2 || h[19] == 2)
    return std::nullopt;
  return bigEndian(h.data() + 24);
}

/// Runs in one read transaction of `conn` from construction to destruction, so that what is
/// read meanwhile (the header, the pages of a backup step) is one moment of the file. A writer
/// that holds the file makes the constructor throw SQLITE_BUSY at once on a connection whose
/// busy timeout is 0.
class ReadTransaction {
public:
  explicit ReadTransaction(SQLite::Database &conn) : conn_(conn) {
    conn_.exec("BEGIN");
    try {
      conn_.exec("SELECT count(*) FROM sqlite_schema"); // takes the shared lock
    } catch (...) {
      end();
      throw;
    }
  }
  ~ReadTransaction() { end(); }
  ReadTransaction(const ReadTransaction &) = delete;
  ReadTransaction &operator=(const ReadTransaction &) = delete;

private:
  void end() { sqlite3_exec(conn_.getHandle(), "COMMIT", nullptr, nullptr, nullptr); }
  SQLite::Database &conn_;
};

bool isBusy(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

/// Writes the ledger's change counter into the finished copy at `path`, as its own counter and
/// as the commit the header's size is valid for, so that the header stays consistent.
void markCounter(const std::string &path, std::uint32_t counter) {
  const std::array<unsigned char, 4> bytes{
      static_cast<unsigned char>(counter >> 24), static_cast<unsigned char>(counter >> 16),
      static_cast<unsigned char>(counter >> 8), static_cast<unsigned char>(counter)};
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0)
    fail("cannot open " + path, errno);
  for (const off_t at : {off_t{24}, off_t{92}})
    if (::pwrite(fd, bytes.data(), bytes.size(), at) != static_cast<ssize_t>(bytes.size())) {
      const int error = errno;
      ::close(fd);
      fail("cannot write " + path, error != 0 ? error : ENOSPC);
    }
  if (::close(fd) != 0)
    fail("cannot write " + path, errno);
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
  std::uintmax_t size = 0;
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
    const std::uintmax_t size = fileEc ? 0 : e.file_size(fileEc);
    if (!fileEc)
      out.push_back({made, e.path(), size});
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

/// Removes the copies beyond kKept and then those beyond the size budget, never the one just
/// made nor `alsoKeep`. The oldest go first by the time the file system recorded, except that
/// copies recorded after the one just made were made under a clock that ran ahead, and go before
/// all others.
void prune(const fs::path &kept, const fs::path &alsoKeep) {
  const std::vector<Listed> all = listed();
  std::error_code ec;
  const std::uintmax_t ledger = fs::file_size(kLedger, ec);
  const std::uintmax_t budget = std::max(kBudgetTimes * (ec ? 0 : ledger), kBudgetFloor);
  std::size_t count = all.size();
  std::uintmax_t bytes = 0;
  for (const Listed &l : all)
    bytes += l.size;
  if (count <= kKept && bytes <= budget)
    return;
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
  for (const Listed &l : others) {
    if (count <= kKept && bytes <= budget)
      break;
    std::error_code removeEc;
    fs::remove(l.path, removeEc); // an old copy that stays is no harm, and no newer one goes
    --count;
    bytes -= l.size;
  }
}

} // namespace

bool isWholeDatabase(std::string_view head, std::uintmax_t size) {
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

struct Copy::State {
  fs::path target;
  fs::path alsoKeep;
  std::unique_ptr<safefile::PendingFile> part;
  std::optional<SQLite::Database> source;
  std::optional<SQLite::Database> copy;
  sqlite3_backup *backup = nullptr;
  std::int64_t done = 0;
  std::int64_t total = 0;
  /// Since when every step found the ledger held by a writer.
  std::optional<std::chrono::steady_clock::time_point> busySince;
  /// The flush to the disk, the naming and the pruning of a copy whose pages are all copied.
  std::future<void> finishing;

  ~State() {
    if (finishing.valid())
      finishing.wait(); // a copy being named is whole: it is kept
    if (backup)
      sqlite3_backup_finish(backup);
  }
};

Copy::Copy(std::string_view reason, const fs::path &alsoKeep) : s_(std::make_unique<State>()) {
  State &s = *s_;
  s.alsoKeep = alsoKeep;
  const fs::path folder(kFolder);
  prepareFolder(folder);
  removeLeftovers(folder);
  const std::string stamp =
      clock_::now().toString(QStringLiteral("yyyy-MM-dd-HHmmss")).toStdString();
  for (int n = 0;; ++n) {
    std::string name = std::string(kPrefix) + stamp;
    if (n > 0)
      name += "." + std::to_string(n); // a second copy within the same second, or a name taken
    name += "-" + std::string(reason) + std::string(kSuffix);
    s.target = folder / name;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(s.target, ec)))
      break;
  }
  // The copy takes its name only once it is whole and on the disk.
  s.part = std::make_unique<safefile::PendingFile>(s.target.string(), safefile::Mode::Private);
  s.source.emplace(db::open());
  // A writer's lock is waited for between the steps, never inside one.
  sqlite3_busy_timeout(s.source->getHandle(), 0);
  s.copy.emplace(s.part->path(), SQLite::OPEN_READWRITE);
  // Nothing in the temporary is worth a journal, and it goes to the disk once, before its name.
  s.copy->exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF");
  s.backup = sqlite3_backup_init(s.copy->getHandle(), "main", s.source->getHandle(), "main");
  if (!s.backup)
    throw SQLite::Exception(s.copy->getHandle(), sqlite3_errcode(s.copy->getHandle()));
  // Until the first step counts them, the pages are as many as the file's size holds.
  const Header h = headerOf(*s.source);
  std::uint32_t pageSize = std::uint32_t{h[16]} << 8 | h[17];
  if (pageSize == 1)
    pageSize = 65536;
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(kLedger, ec);
  if (!ec && pageSize >= 512)
    s.total = static_cast<std::int64_t>(size / pageSize);
}

Copy::~Copy() = default;

bool Copy::step(int pages) {
  State &s = *s_;
  if (s.finishing.valid()) {
    if (s.finishing.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
      return false;
    s.finishing.get(); // rethrows the failure of the flush or the naming
    return true;
  }
  int rc = SQLITE_OK;
  std::optional<std::uint32_t> counter;
  try {
    // The counter is read in the step's own read transaction: the one of the moment copied.
    const ReadTransaction moment(*s.source);
    counter = changeCounter(headerOf(*s.source));
    rc = sqlite3_backup_step(s.backup, pages);
  } catch (const SQLite::Exception &e) {
    if (!isBusy(e.getErrorCode()))
      throw;
    rc = SQLITE_BUSY;
  }
  if (isBusy(rc)) {
    const auto now = std::chrono::steady_clock::now();
    if (!s.busySince)
      s.busySince = now;
    else if (now - *s.busySince > std::chrono::milliseconds(db::kBusyTimeoutMs))
      throw SQLite::Exception(sqlite3_errstr(rc), rc);
    return false;
  }
  s.busySince.reset();
  if (rc != SQLITE_OK && rc != SQLITE_DONE)
    throw SQLite::Exception(sqlite3_errstr(rc), rc);
  s.total = sqlite3_backup_pagecount(s.backup);
  s.done = s.total - sqlite3_backup_remaining(s.backup);
  if (rc == SQLITE_OK)
    return false;

  rc = sqlite3_backup_finish(s.backup);
  s.backup = nullptr;
  if (rc != SQLITE_OK)
    throw SQLite::Exception(sqlite3_errstr(rc), rc);
  s.copy.reset();
  s.source.reset();
  // Flushing a large copy to the disk takes a while that the windows need not wait for.
  s.finishing = std::async(std::launch::async, [&s, counter] {
    if (counter)
      markCounter(s.part->path(), *counter);
    s.part->commit(safefile::Replace::EmptyFile);
    prune(s.target, s.alsoKeep);
  });
  return false;
}

void Copy::awaitFinishing() {
  if (s_->finishing.valid())
    s_->finishing.wait();
  else
    sqlite3_sleep(50);
}

bool Copy::naming() const { return s_->finishing.valid(); }

std::int64_t Copy::pagesDone() const { return s_->done; }
std::int64_t Copy::pagesTotal() const { return s_->total; }
const fs::path &Copy::path() const { return s_->target; }

fs::path take(std::string_view reason, const fs::path &alsoKeep) {
  Copy copy(reason, alsoKeep);
  while (!copy.step(-1))
    copy.awaitFinishing();
  return copy.path();
}

bool unchangedSinceNewest() {
  const std::vector<Listed> all = listed();
  if (all.empty())
    return false;
  try {
    SQLite::Database ledger(kLedger, SQLite::OPEN_READONLY);
    Header live{};
    {
      const ReadTransaction moment(ledger);
      live = headerOf(ledger);
    }
    const std::optional<std::uint32_t> counter = changeCounter(live);
    const fs::path &newest = all.back().path;
    Header copy{};
    std::ifstream in(newest, std::ios::binary);
    in.read(reinterpret_cast<char *>(copy.data()), copy.size());
    return counter && in.gcount() == static_cast<std::streamsize>(copy.size()) &&
           isWholeDatabase(newest) && changeCounter(copy) == counter &&
           bigEndian(copy.data() + 92) == *counter &&
           std::equal(live.begin() + 16, live.begin() + 18, copy.begin() + 16) &&
           bigEndian(copy.data() + 28) == bigEndian(live.data() + 28);
  } catch (const std::exception &) {
    return false; // a ledger that cannot be read now is copied, or fails to be, as before
  }
}

} // namespace backup
