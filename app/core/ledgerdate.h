#pragma once

#include <optional>
#include <string>
#include <string_view>

/// Ledger dates: the texts YYYYMMDD of gl_tran.date, joined from the year, month and day as typed
/// (nothing checks them), so that they compare as text in date order. A month of the ledger runs
/// from day "01" to day "28": no later day is ever entered.
namespace ledgerdate {

/// The first entry of the month and day lists (and of the other drop-downs); a field that still
/// shows it counts as empty.
inline constexpr std::string_view kSelect = "Select";

/// The ledger date of a day: year, month and day joined.
std::string join(std::string_view year, std::string_view month, std::string_view day);
/// The first ledger date of a month: YYYYMM01.
std::string monthStart(std::string_view year, std::string_view month);
/// The last ledger date of a month: YYYYMM28.
std::string monthEnd(std::string_view year, std::string_view month);

/// A period of whole months as ledger dates, both ends included.
struct Period {
  std::string start; ///< year, first month, "01"
  std::string end;   ///< year to, last month, "28"
};

/// From the first day of `month` of `year` to the last day of `monthTo` of `yearTo`; nullopt
/// while a year is empty or a month still shows "Select". Nothing checks that the end lies after
/// the start.
std::optional<Period> months(std::string_view year, std::string_view month, std::string_view yearTo,
                             std::string_view monthTo);

} // namespace ledgerdate
