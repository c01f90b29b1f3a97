// bookinit: creates brenvik.db in the working directory and seeds it.
#include "safefile.h"
#include "schema.h"

#include <SQLiteCpp/Database.h>

#include <cerrno>
#include <cstdlib>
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

} // namespace

int main() {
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
