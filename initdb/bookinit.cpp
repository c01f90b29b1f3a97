// bookinit: creates brenvik.db in the working directory and seeds it.
#include "safefile.h"
#include "schema.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

#include <sys/stat.h>

namespace {

/// True when there is no ledger yet: no brenvik.db, or only the empty file that main leaves
/// behind when it was started without one.
bool noLedgerYet() {
  struct stat st;
  if (::lstat(schema::kFileName, &st) != 0)
    return errno == ENOENT;
  return S_ISREG(st.st_mode) && st.st_size == 0;
}

/// Builds the whole ledger in a private file beside brenvik.db and gives it that name only at
/// the end, so that a run killed part-way leaves no ledger rather than one without its chart or
/// users, which no later run could complete. False, with nothing left behind, when another
/// program made brenvik.db meanwhile.
bool makeNewLedger(std::string_view initialPassword) {
  safefile::PendingFile file(schema::kFileName, safefile::Mode::Private);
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

/// `bookinit --upgrade`, run by the launcher on every start: brings an existing ledger up to
/// date (indexes, totals, the imported statements' tables) and changes nothing else. Before it
/// changes anything it leaves a copy of the ledger as it was beside it; a folder without a
/// ledger is left alone.
int upgradeLedger() {
  try {
    if (noLedgerYet())
      return 0;
    SQLite::Database db(schema::kFileName, SQLite::OPEN_READWRITE);
    db.setBusyTimeout(3000);
    if (schema::upToDate(db))
      return 0;
    const std::string copy = std::string(schema::kFileName) + ".before-upgrade-" +
                             std::to_string(static_cast<long long>(std::time(nullptr)));
    SQLite::Statement backup(db, "VACUUM INTO ?");
    backup.bind(1, copy);
    backup.exec();
    db.exec("PRAGMA synchronous = EXTRA");
    schema::bringUpToDate(db);
  } catch (const std::exception &e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--upgrade")
    return upgradeLedger();
  if (argc > 1) {
    std::cerr << "bookinit: unknown option " << argv[1] << "\n";
    return 2;
  }
  const char *fromEnv = std::getenv("BOOKINIT_PASSWORD");
  const std::string initialPassword = fromEnv ? fromEnv : BRENVIK_INITIAL_PASSWORD;
  if (!schema::isValidInitialPassword(initialPassword)) {
    std::cerr << "bookinit: the initial password (BOOKINIT_PASSWORD) must be exactly three "
                 "decimal digits\n";
    return 2;
  }
  try {
    if (noLedgerYet() && makeNewLedger(initialPassword))
      return 0;
    // An existing ledger is completed where it lies, step by step.
    SQLite::Database db(schema::kFileName, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("PRAGMA synchronous = EXTRA"); // the seed survives a power cut right after the run
    schema::initialise(db, initialPassword);
  } catch (const std::exception &e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
  return 0;
}
