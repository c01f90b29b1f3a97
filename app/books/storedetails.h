#pragma once

#include "columns.h"
#include "guarded.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

class RowSink;

namespace SQLite {
class Database;
}

/// The business's own details: the rows of storeinfo, listed and changed (a store is never
/// added or deleted here).
namespace storedetails {

/// The store list, in the order its grid shows it.
enum Col : int { StoreId, Name, License, MajikanE, Address };
inline constexpr std::array<ListColumn, 5> kList{{
    {.sql = "sid", .id = "sid", .heading = "Store ID.", .width = 70},
    {.sql = "store_name", .id = "store_name", .heading = "Store Name", .width = 150},
    {.sql = "license", .id = "license", .heading = "Store License", .width = 105},
    {.sql = "no_majikan_e", .id = "no_majikan_e", .heading = "Majikan E No", .width = 105},
    {.sql = "address", .id = "address", .heading = "Address", .width = 125},
}};

using Value = std::optional<std::string>;

/// What a store holds besides its ID (nullopt for NULL).
struct Details {
  Value name;
  Value license;
  Value majikanE;
  Value address;
};

/// Every store in sid order, as kList describes the columns.
void list(SQLite::Database &conn, RowSink &sink);

/// The store whose ID equals `storeId` as a number (the key's integer affinity makes "100" find
/// store 100; "10" and letters find nothing).
void find(SQLite::Database &conn, std::string_view storeId, RowSink &sink);

/// Writes `d` to the store, but only while it still holds `loaded`: Changed otherwise, and
/// Missing when there is no such store.
Guarded update(SQLite::Database &conn, std::string_view storeId, const Details &d,
               const Details &loaded);

/// The business the reports are about: the first store's name, licence and address.
struct Business {
  std::string name;
  std::string licence;
  std::string address;
};
/// The first store's details, NULL as the empty text; empty texts when there is no store.
Business business(SQLite::Database &conn);

} // namespace storedetails
