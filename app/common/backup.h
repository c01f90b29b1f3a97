#pragma once

#include <QDate>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <filesystem>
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
/// The error box of a copy that could not be made begins with this text; the cause follows.
inline const QString kFailedText =
    QStringLiteral("The backup copy of the ledger could not be made: ");

/// Copies brenvik.db to backups/brenvik-YYYY-MM-DD-HHMMSS-<reason>.db (the time from clock_::now;
/// a name already taken gets a number after the time) through a temporary file that is renamed
/// only once the copy is complete and on disk, so that every file of that name is a whole
/// database. The folder is made 0700 and the copy 0600, as private as the ledger; a backups/
/// that is a symbolic link to a folder is written into and keeps its mode. Temporaries of
/// copies killed part-way, older than an hour, are removed. Then the copies beyond kKept are
/// removed, oldest first by the time the file system recorded, never the copy just made nor
/// `alsoKeep` (a copy about to be restored). Returns the copy's path. Throws std::runtime_error
/// (or SQLite::Exception) naming the cause; no partial file is left then.
std::filesystem::path take(std::string_view reason, const std::filesystem::path &alsoKeep = {});

/// The copies in backups/, oldest first by the time the file system recorded for each.
std::vector<std::filesystem::path> copies();

/// True when backups/ holds no whole copy made on `day` (by the date in its name).
bool noneOn(const QDate &day);

/// True when `file` begins as an SQLite database does and is as long as its header says: not
/// empty, not cut short.
bool isWholeDatabase(const std::filesystem::path &file);
/// The same test on a file's first bytes (at least the 100 of the header) and its size.
bool isWholeDatabase(std::string_view head, std::uintmax_t size);

/// take(reason), or, when it fails, one error box owned by `parent`'s window that says the work
/// goes on without a copy. Never throws. Returns whether the copy was made.
bool takeOrWarn(QWidget *parent, std::string_view reason);

/// The first copy of the day: takeOrWarn(parent, "daily") when no copy was made today and none
/// was tried and failed today in this run of the program.
void dailyOrWarn(QWidget *parent);

} // namespace backup
