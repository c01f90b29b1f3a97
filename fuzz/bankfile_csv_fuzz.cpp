// The CSV reader and the mapping on arbitrary bytes: the guess, and a mapping made from the
// input's first bytes (columns anywhere, also beyond the table), give a statement or a
// ReadError, and a mapping's text reads back to the same mapping.
#include "bankfile.h"
#include "bankfile_check.h"

#include <cstdint>
#include <string>

namespace {

void apply(const bankfile::CsvTable &table, const bankfile::CsvMapping &m) {
  try {
    fuzzcheck::checkStatement(bankfile::applyMapping(table, m));
  } catch (const bankfile::ReadError &) {
  }
  const std::optional<bankfile::CsvMapping> back =
      bankfile::mappingFromText(bankfile::mappingText(m));
  if (!back || bankfile::mappingText(*back) != bankfile::mappingText(m))
    fuzzcheck::broken("a mapping's text does not read back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 4)
    return 0;
  const std::string bytes(reinterpret_cast<const char *>(data) + 4, size - 4);
  bankfile::CsvTable table;
  try {
    table = bankfile::readCsv(bytes);
  } catch (const bankfile::ReadError &) {
    return 0;
  }
  if (table.records.size() != table.recordLine.size())
    fuzzcheck::broken("a record without its line");
  for (std::size_t i = 1; i < table.recordLine.size(); ++i)
    if (table.recordLine[i] <= table.recordLine[i - 1])
      fuzzcheck::broken("records whose lines do not increase");

  const bankfile::CsvGuess guess = bankfile::guessMapping(table);
  apply(table, guess.mapping);

  bankfile::CsvMapping m;
  const auto col = [&](int i) { return static_cast<int>(data[i] % 8) - 1; };
  m.headerRow = col(0);
  m.dateColumn = col(1);
  m.dateForm = static_cast<bankfile::DateForm>(data[2] % 4);
  m.decimalMark = data[2] & 4 ? bankfile::DecimalMark::Comma : bankfile::DecimalMark::Point;
  if (data[2] & 8) {
    m.debitColumn = col(3);
    m.creditColumn = (col(3) + 1) % 8;
  } else {
    m.amountColumn = col(3);
  }
  m.balanceColumn = data[2] & 16 ? col(0) + 1 : -1;
  m.descriptionColumn = data[2] & 32 ? 0 : -1;
  m.referenceColumn = data[2] & 64 ? 1 : -1;
  apply(table, m);
  return 0;
}
