// The OFX reader on arbitrary bytes, through libofx (which reads a file): a statement that
// holds its rules, or a ReadError.
#include "bankfile.h"
#include "bankfile_check.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

/// The one file each input is written to, removed when the fuzzer exits.
struct Scratch {
  Scratch() {
    char name[] = "/tmp/fuzz_ofx_XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
      std::abort();
    close(fd);
    path = name;
  }
  ~Scratch() { unlink(path.c_str()); }
  Scratch(const Scratch &) = delete;
  Scratch &operator=(const Scratch &) = delete;
  std::string path;
};

const std::string &scratchFile() {
  static const Scratch scratch;
  return scratch.path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string &path = scratchFile();
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
    std::abort();
  try {
    fuzzcheck::checkStatement(bankfile::readOfx(path));
  } catch (const bankfile::ReadError &) {
  }
  return 0;
}
