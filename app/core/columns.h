#pragma once

#include <span>
#include <string>
#include <string_view>

/// One column of a list, described once: the SQL expression it is read with, its identifier
/// (what an export writes as its heading's key), the heading the user sees and its width in
/// pixels. A list is a constexpr array of these beside an enum of its positions, so that the
/// SELECT list, the grid's columns and the reads of a clicked row cannot drift apart.
struct ListColumn {
  std::string_view sql;
  std::string_view id;
  std::string_view heading;
  int width = 100;
};

/// The columns' SQL expressions, comma-separated, for a SELECT list.
inline std::string selectList(std::span<const ListColumn> columns) {
  std::string out;
  for (const ListColumn &c : columns) {
    if (!out.empty())
      out += ", ";
    out += c.sql;
  }
  return out;
}
