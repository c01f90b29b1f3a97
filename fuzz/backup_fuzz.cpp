// The test that a file in backups/ is a whole database, on arbitrary first bytes and sizes.
#include "backup.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

[[noreturn]] void broken(const char *what) {
  __builtin_printf("property broken: %s\n", what);
  std::abort();
}

} // namespace

// The input is eight bytes of file size followed by the file's first bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 8)
    return 0;
  std::uint64_t fileSize = 0;
  std::memcpy(&fileSize, data, 8);
  const std::string_view head(reinterpret_cast<const char *>(data + 8), size - 8);
  if (!backup::isWholeDatabase(head, fileSize))
    return 0;
  if (head.size() < 100 || head.substr(0, 16) != std::string_view("SQLite format 3\0", 16))
    broken("a file without the SQLite header was taken for a database");
  if (fileSize < 512 || fileSize % 512 != 0)
    broken("a file that is not whole pages was taken for a database");
  return 0;
}
