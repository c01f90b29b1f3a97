#pragma once

#include <QDate>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class QWidget;

/// Dated copies of the ledger in backups/ beside brenvik.db, made with SQLite's online backup so
/// that a copy taken while another program writes is still one consistent moment of the books.
namespace backup {

/// The folder of the copies, relative to the working directory like brenvik.db.
inline constexpr std::string_view kFolder = "backups";
/// How many copies are kept: two weeks of daily copies, or as many removals.
inline constexpr std::size_t kKept = 14;
/// The copies together take at most this many times the ledger's size (a ledger of gigabytes
/// must not have fourteen copies of itself beside it)...
inline constexpr std::uintmax_t kBudgetTimes = 3;
/// ...or this many bytes, where that is more: a small ledger keeps its two weeks of copies.
inline constexpr std::uintmax_t kBudgetFloor = std::uintmax_t{32} << 20;
/// The error box of a copy that could not be made begins with this text; the cause follows.
inline const QString kFailedText =
    QStringLiteral("The backup copy of the ledger could not be made: ");

/// A copy of brenvik.db made in steps, so that a long ledger can be copied between the events of
/// a window. It goes to backups/brenvik-YYYY-MM-DD-HHMMSS-<reason>.db (the time from
/// clock_::now when the copy begins; a name already taken gets a number after the time) through
/// a temporary file that is renamed only once the copy is complete and on disk, so that every
/// file of that name is a whole database. The folder is made 0700 and the copy 0600, as private
/// as the ledger; a backups/ that is a symbolic link to a folder is written into and keeps its
/// mode. Temporaries of copies killed part-way, older than an hour, are removed. A change to the
/// ledger between two steps starts the copy again, so that it is always one moment of the books.
/// The copy carries the ledger's change counter in its own header, so that unchangedSinceNewest
/// can tell it from a later state of the ledger.
///
/// Once whole, the copies beyond kKept, and then beyond the size budget (kBudgetTimes the
/// ledger's size, at least kBudgetFloor), are removed, oldest first by the time the file system
/// recorded, never the copy just made nor `alsoKeep` (a copy about to be restored).
class Copy {
public:
  /// Makes the folder and the temporary and opens the ledger. Throws std::runtime_error (or
  /// SQLite::Exception) naming the cause; nothing is left then.
  explicit Copy(std::string_view reason, const std::filesystem::path &alsoKeep = {});
  /// A copy not yet whole is dropped: its temporary goes.
  ~Copy();
  Copy(const Copy &) = delete;
  Copy &operator=(const Copy &) = delete;

  /// Copies up to `pages` more pages of the ledger (every page left for -1). A step while another
  /// program holds the ledger copies nothing, and one held longer than db::kBusyTimeoutMs fails.
  /// Once every page is copied, the copy is flushed to the disk, named and the copies pruned on
  /// a thread of its own (so the working directory must not change meanwhile), and the steps
  /// return false until that is done. Returns true once the copy is whole and named, and the
  /// copies pruned. Throws as the constructor does; the temporary goes then. Not to be called
  /// again after true or a throw. A copy destroyed while it is being named waits for that.
  bool step(int pages);
  /// Blocks until the next step() can do more: the naming of a whole copy, or a moment for a
  /// writer that holds the ledger.
  void awaitFinishing();
  /// True once every page is copied and the copy is being flushed and named.
  bool naming() const;
  /// Pages copied so far and pages in all, for a progress display.
  std::int64_t pagesDone() const;
  std::int64_t pagesTotal() const;
  /// The copy's name: where it will be, and is once step() returned true.
  const std::filesystem::path &path() const;

private:
  struct State;
  std::unique_ptr<State> s_;
};

/// The whole copy at once: Copy(reason, alsoKeep) stepped to its end, waiting for a writer as a
/// write would. Returns the copy's path. Throws as Copy does; no partial file is left then.
std::filesystem::path take(std::string_view reason, const std::filesystem::path &alsoKeep = {});

/// The copies in backups/, oldest first by the time the file system recorded for each.
std::vector<std::filesystem::path> copies();

/// True when backups/ holds no whole copy made on `day` (by the date in its name).
bool noneOn(const QDate &day);

/// True when the newest copy in backups/ is of the ledger as it stands: it carries the ledger's
/// change counter and is as long. False when there is no copy, when either file cannot be read,
/// and for a ledger in write-ahead-log mode, whose header counter does not follow its changes.
bool unchangedSinceNewest();

/// True when `file` begins as an SQLite database does and is as long as its header says: not
/// empty, not cut short.
bool isWholeDatabase(const std::filesystem::path &file);
/// The same test on a file's first bytes (at least the 100 of the header) and its size.
bool isWholeDatabase(std::string_view head, std::uintmax_t size);

/// What came of a copy the user waited for.
struct Outcome {
  bool cancelled = false;         ///< the user pressed Cancel: no copy, and the work should stop
  std::optional<QString> failure; ///< why no copy was made
};

/// The label of the progress of a copy.
inline const QString kCopyingText = QStringLiteral("Making a backup copy of the ledger");

/// take(reason) under the busy cursor, its progress shown for `parent`'s window once it lasts
/// (dialogs::progress), with a Cancel that drops the copy (one already being flushed and named
/// is whole, and kept). Never throws.
Outcome takeShown(QWidget *parent, std::string_view reason);

/// The first copy of the day, made in steps on the event loop so that the login goes on at once:
/// started when no copy was made today, none was tried and failed today in this run, none is
/// being made, and the ledger changed since the newest copy. The copy runs while no operation
/// holds the busy cursor, and is dropped when `parent` dies first. A failure shows one error box
/// owned by `parent`'s window that says the work goes on without a copy. Never throws.
void dailyOrWarn(QWidget *parent);

/// True while a daily copy started by dailyOrWarn is being made.
bool dailyRunning();

} // namespace backup
