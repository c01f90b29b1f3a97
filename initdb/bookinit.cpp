// bookinit: creates brenvik.db in the working directory and seeds it, restores it from a backup
// copy (bookinit --restore COPY), recomputes and repairs its totals (bookinit --check), or brings
// an older ledger up to date (bookinit --upgrade).
#include "backup.h"
#include "db.h"
#include "ledgerfile.h"
#include "safefile.h"
#include "schema.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include <sys/stat.h>

namespace {

/// True when there is no ledger yet: no brenvik.db, or only the empty file that main leaves
/// behind when it was started without one.
bool noLedgerYet() {
  struct stat st;
  if (::lstat(ledgerfile::kName, &st) != 0)
    return errno == ENOENT;
  return S_ISREG(st.st_mode) && st.st_size == 0;
}

/// Builds the whole ledger in a private file beside brenvik.db and gives it that name only at
/// the end, so that a run killed part-way leaves no ledger rather than one without its chart or
/// users, which no later run could complete. False, with nothing left behind, when another
/// program made brenvik.db meanwhile.
bool makeNewLedger(std::string_view initialPassword) {
  safefile::PendingFile file(ledgerfile::kName, safefile::Mode::Private);
  {
    SQLite::Database db(file.path(), SQLite::OPEN_READWRITE);
    schema::initialiseNew(db, initialPassword);
  }
  try {
    file.commit(safefile::Replace::EmptyFile);
  } catch (const safefile::Taken &) {
    return false;
  }
  return true;
}

/// bookinit --check: recomputes the totals of an existing ledger from its lines, makes them
/// again when they differ (a program that wrote with triggers turned off, or around them) and
/// says which it was. 0 when the totals are right now, 1 on a failure.
int checkLedgerTotals() {
  struct stat st;
  if (::stat(ledgerfile::kName, &st) != 0) {
    std::cerr << "bookinit: there is no " << ledgerfile::kName << " here to check\n";
    return 1;
  }
  try {
    SQLite::Database db(ledgerfile::kName, SQLite::OPEN_READWRITE);
    db.exec(ledgerfile::kDurableCommit); // a repair survives a power cut right after the run
    switch (schema::checkTotals(db)) {
    case schema::TotalsCheck::Matched:
      std::cout << "bookinit: the totals of gl_tran match its lines\n";
      break;
    case schema::TotalsCheck::Repaired:
      std::cout << "bookinit: the totals of gl_tran did not match its lines; they have been "
                   "made again from the lines\n";
      break;
    case schema::TotalsCheck::Remade:
      std::cout << "bookinit: the totals of gl_tran were not kept as bookinit makes them (a "
                   "trigger changed or missing, or a line written over another); they have been "
                   "made again from the lines\n";
      break;
    case schema::TotalsCheck::NoTotals:
      std::cout << "bookinit: gl_tran has no totals to check\n";
      break;
    }
  } catch (const std::exception &e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
  return 0;
}

/// `bookinit --upgrade`, run by the launcher on every start: brings an existing ledger up to
/// date (indexes, totals, the imported statements' tables) and changes nothing else. Before it
/// changes anything it keeps a copy of the ledger as it was in backups/; a folder without a
/// ledger is left alone.
int upgradeLedger() {
  try {
    if (noLedgerYet())
      return 0;
    SQLite::Database db(ledgerfile::kName, SQLite::OPEN_READWRITE);
    db.setBusyTimeout(3000);
    if (schema::upToDate(db))
      return 0;
    // The copy goes where every copy of the ledger goes, private and pruned like them.
    const std::string kept = backup::take("upgrade").string();
    std::cout << "bookinit: bringing " << ledgerfile::kName << " up to date; the ledger as it was"
              << " is in " << kept << '\n';
    db.exec(ledgerfile::kDurableCommit);
    schema::bringUpToDate(db);
  } catch (const std::exception &e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
  return 0;
}

/// True when the file holds another program's tables and none of a ledger's own, which bookinit
/// must not turn into a ledger. A file without any table is one to seed.
bool isAnotherProgramsFile(SQLite::Database &db) {
  const int ours = schema::objectsPresent(db, ledgerfile::kLedgerTables, "table");
  const int any =
      db.execAndGet("SELECT count(*) FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'").getInt();
  return ours == 0 && any > 0;
}

/// Creates or completes the ledger in the working directory. Returns the exit status.
int seed(std::string_view initialPassword) {
  if (noLedgerYet() && makeNewLedger(initialPassword))
    return 0;
  // An existing ledger is completed where it lies, step by step.
  SQLite::Database db(ledgerfile::kName, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  if (isAnotherProgramsFile(db)) {
    std::cerr << "bookinit: " << ledgerfile::kName
              << " holds another program's tables and none of a ledger's (storeinfo, chartac, "
                 "gl_tran, user); it is left as it is. Move it elsewhere to make a new ledger "
                 "here.\n";
    return 1;
  }
  db.exec(ledgerfile::kDurableCommit); // the seed survives a power cut right after the run
  schema::initialise(db, initialPassword);
  return 0;
}

/// `path` as an SQLite URI that opens the file read-only and exactly as it lies: immutable, so
/// that no journal beside it is ever rolled into it.
std::string untouchedUri(const std::filesystem::path &path) {
  std::string uri = "file:";
  for (const char c : std::filesystem::absolute(path).string()) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || std::strchr("/-._~", c)) {
      uri += c;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned>(byte));
      uri += hex;
    }
  }
  return uri + "?immutable=1";
}

/// Why `copy` cannot be restored, or nullopt when it is a whole ledger.
std::optional<std::string> unrestorable(SQLite::Database &copy) {
  SQLite::Statement check(copy, "PRAGMA integrity_check");
  if (!check.executeStep())
    return "its integrity check gave no answer";
  const std::string first = check.getColumn(0).getString();
  if (first != "ok")
    return "it is damaged (" + first + ")";
  if (schema::objectsPresent(copy, ledgerfile::kLedgerTables, "table") !=
      static_cast<int>(ledgerfile::kLedgerTables.size()))
    return "it holds no ledger (the tables storeinfo, chartac, gl_tran and user)";
  return std::nullopt;
}

/// Writes `copy` over brenvik.db through SQLite's backup, in one transaction of the live file:
/// the live file is opened first, so that a journal a crash left beside it is rolled back into
/// it, never into the restored pages.
void writeOver(SQLite::Database &copy) {
  SQLite::Database live = db::open();
  sqlite3_backup *b = sqlite3_backup_init(live.getHandle(), "main", copy.getHandle(), "main");
  if (!b)
    throw SQLite::Exception(live.getHandle(), sqlite3_errcode(live.getHandle()));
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

/// bookinit --restore COPY: checks the copy, keeps the current ledger in backups/, then writes
/// the copy over it. Returns the exit status.
int restore(const std::string &from) {
  namespace fs = std::filesystem;
  const auto refuse = [&](const std::string &why) {
    std::cerr << "bookinit: cannot restore from " << from << ": " << why
              << ". The ledger is left as it was.\n";
    return 1;
  };
  std::error_code ec;
  if (!fs::is_regular_file(from, ec))
    return refuse(ec ? ec.message() : std::string("it is no file"));
  if (fs::equivalent(from, ledgerfile::kName, ec))
    return refuse(std::string("it is ") + ledgerfile::kName + " itself");
  try {
    SQLite::Database copy(untouchedUri(from), SQLite::OPEN_READONLY | SQLite::OPEN_URI);
    if (const std::optional<std::string> why = unrestorable(copy))
      return refuse(*why);
    std::string kept;
    struct stat st;
    if (::stat(ledgerfile::kName, &st) == 0 && st.st_size > 0) {
      try {
        kept = backup::take("restore", from).string(); // never prunes the copy itself
      } catch (const std::exception &e) {
        return refuse(std::string("the current ledger could not be copied to backups first (") +
                      e.what() + "); to restore all the same, move " + ledgerfile::kName +
                      " elsewhere and run the restore again");
      }
    }
    writeOver(copy);
    std::cout << "bookinit: " << ledgerfile::kName << " restored from " << from;
    if (!kept.empty())
      std::cout << "; the ledger it replaced is in " << kept;
    std::cout << '\n';
  } catch (const std::exception &e) {
    return refuse(e.what());
  }
  return 0;
}

struct Options {
  std::optional<std::string> restoreFrom;
  bool check = false;
  bool upgrade = false;
};

/// The command line, or nullopt after a usage message.
std::optional<Options> parseOptions(int argc, char **argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--restore" && i + 1 < argc && !options.restoreFrom) {
      options.restoreFrom = argv[++i];
    } else if (arg == "--check" && !options.check) {
      options.check = true;
    } else if (arg == "--upgrade" && !options.upgrade) {
      options.upgrade = true;
    } else {
      std::cerr << "bookinit: unknown or incomplete option " << arg
                << "\nusage: bookinit                  create or complete brenvik.db here"
                   "\n       bookinit --restore COPY   put a backup copy in its place"
                   "\n       bookinit --check          recompute the totals, repair them if wrong"
                   "\n       bookinit --upgrade        bring an older ledger up to date\n";
      return std::nullopt;
    }
  }
  return options;
}

} // namespace

int main(int argc, char **argv) {
  const std::optional<Options> options = parseOptions(argc, argv);
  if (!options)
    return 2;
  if ((options->restoreFrom ? 1 : 0) + (options->check ? 1 : 0) + (options->upgrade ? 1 : 0) > 1) {
    std::cerr << "bookinit: --restore, --check and --upgrade are run one at a time\n";
    return 2;
  }
  if (options->restoreFrom)
    return restore(*options->restoreFrom);
  if (options->check)
    return checkLedgerTotals();
  if (options->upgrade)
    return upgradeLedger();
  const char *fromEnv = std::getenv("BOOKINIT_PASSWORD");
  const std::string initialPassword = fromEnv ? fromEnv : BRENVIK_INITIAL_PASSWORD;
  if (!schema::isValidInitialPassword(initialPassword)) {
    std::cerr << "bookinit: the initial password (BOOKINIT_PASSWORD) must be exactly three "
                 "decimal digits\n";
    return 2;
  }
  try {
    return seed(initialPassword);
  } catch (const std::exception &e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
}
