#include "ledgerdate.h"

namespace ledgerdate {

std::string join(std::string_view year, std::string_view month, std::string_view day) {
  std::string date;
  date.reserve(year.size() + month.size() + day.size());
  date.append(year).append(month).append(day);
  return date;
}

std::string monthStart(std::string_view year, std::string_view month) {
  return join(year, month, "01");
}

std::string monthEnd(std::string_view year, std::string_view month) {
  return join(year, month, "28");
}

std::optional<Period> months(std::string_view year, std::string_view month, std::string_view yearTo,
                             std::string_view monthTo) {
  if (year.empty() || yearTo.empty() || month == kSelect || monthTo == kSelect)
    return std::nullopt;
  return Period{monthStart(year, month), monthEnd(yearTo, monthTo)};
}

} // namespace ledgerdate
