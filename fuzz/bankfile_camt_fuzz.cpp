// The camt.053 reader on arbitrary bytes: a statement that holds its rules, or a ReadError.
#include "bankfile.h"
#include "bankfile_check.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  try {
    fuzzcheck::checkStatement(bankfile::readCamt(bytes));
  } catch (const bankfile::ReadError &) {
  }
  return 0;
}
