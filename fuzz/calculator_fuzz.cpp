// The calculator's evaluator on arbitrary text: no crash, and every result reads as a number and
// evaluates to itself, so that the pad can go on from it.
#include "evaluator.h"
#include "numbers.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  if (const std::optional<std::string> result = calc::evaluate(text)) {
    if (result->empty() || !numbers::readDecimal(*result)) {
      __builtin_printf("result does not read as a number: %s\n", result->c_str());
      std::abort();
    }
    if (calc::evaluate(*result) != result) {
      __builtin_printf("result does not evaluate to itself: %s\n", result->c_str());
      std::abort();
    }
  }
  return 0;
}
