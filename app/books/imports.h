#pragma once

// What the ledger keeps of earlier statement imports: the lines imported (bank_import) and the
// CSV mapping last used for each book account (bank_csv_mapping). bookinit makes both tables;
// the program never does.

#include <SQLiteCpp/Database.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace imports {

/// True when the file has both tables (bookinit has been run on it by this version).
bool hasTables(SQLite::Database &conn);

/// The bank account and currency of the book account's earlier imports, each the last one a
/// file gave (CSV gives neither); empty when none did.
struct Identity {
  std::string account;
  std::string currency;
};
Identity lastIdentity(SQLite::Database &conn, std::string_view acId);

/// For each key, whether an earlier import of the book account recorded it.
std::vector<bool> alreadyImported(SQLite::Database &conn, std::string_view acId,
                                  const std::vector<std::string> &keys);

/// The CSV mapping last used for the book account, as bankfile::mappingText wrote it.
std::optional<std::string> rememberedMapping(SQLite::Database &conn, std::string_view acId);

} // namespace imports
