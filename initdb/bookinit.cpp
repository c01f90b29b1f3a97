// bookinit: creates brenvik.db in the working directory and seeds it.
#include "schema.h"

#include <SQLiteCpp/Database.h>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

int main() {
  const char *fromEnv = std::getenv("BOOKINIT_PASSWORD");
  const std::string initialPassword = fromEnv ? fromEnv : BRENVIK_INITIAL_PASSWORD;
  if (!schema::isValidInitialPassword(initialPassword)) {
    std::cerr << "bookinit: the initial password (BOOKINIT_PASSWORD) must be exactly three "
                 "decimal digits\n";
    return 2;
  }
  try {
    SQLite::Database db(schema::kFileName, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("PRAGMA synchronous = EXTRA"); // the seed survives a power cut right after the run
    schema::initialise(db, initialPassword);
  } catch (const std::exception &e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
  return 0;
}
