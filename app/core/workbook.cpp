#include "workbook.h"

#include "numbers.h"
#include "safefile.h"

#include <minizip/unzip.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <locale.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace exporter {
namespace {

// libxlsxwriter prints number cells with the C library's printf, which follows LC_NUMERIC, and
// Qt sets that from the user's environment: under a decimal-comma locale 12.5 would reach the
// sheet as "12,5". The guard switches this thread to the C numeric rules while the sheet is
// written.
class CNumericLocale {
public:
  CNumericLocale() {
    // Made once: glibc's newlocale leaks a little on every call while LOCPATH is set.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    if (c == locale_t(0))
      throw std::runtime_error("cannot set the number format for the workbook");
    previous_ = uselocale(c);
  }
  ~CNumericLocale() { uselocale(previous_); }
  CNumericLocale(const CNumericLocale &) = delete;
  CNumericLocale &operator=(const CNumericLocale &) = delete;

private:
  locale_t previous_ = locale_t(0);
};

struct WorkbookFree {
  void operator()(lxw_workbook *wb) const { lxw_workbook_free(wb); }
};
using Workbook = std::unique_ptr<lxw_workbook, WorkbookFree>;

// The writer keeps 16 significant digits; a value that needs 17 would reach the sheet as a
// different number, so it stays text.
bool writerKeeps(double v) {
  char buf[40];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 16);
  double back = 0;
  std::from_chars(buf, res.ptr, back);
  return back == v;
}

/// `value` as the writer's terminated string. A NUL would end the text there, so it is written
/// as "_x0000_", the escape that the writer itself uses for every other control character and
/// that spreadsheets read back as that character.
void terminated(std::string_view value, std::string &out) {
  out.clear();
  for (std::size_t from = 0;;) {
    const std::size_t nul = value.find('\0', from);
    out.append(value.substr(from, nul - from));
    if (nul == std::string_view::npos)
      return;
    out += "_x0000_";
    from = nul + 1;
  }
}

/// The root element's name of the XML text that begins with `head`.
std::string_view rootName(std::string_view head) {
  std::size_t at = 0;
  while ((at = head.find('<', at)) != std::string_view::npos && at + 1 < head.size() &&
         (head[at + 1] == '?' || head[at + 1] == '!'))
    ++at;
  if (at == std::string_view::npos)
    return {};
  const std::size_t end = head.find_first_of(" \t\r\n/>", at + 1);
  return end == std::string_view::npos ? std::string_view() : head.substr(at + 1, end - at - 1);
}

/// The writer assembles each part of the workbook in a scratch file and does not check those
/// writes: a scratch file cut short (a full temporary folder, a file size limit) gives a broken
/// workbook and no error. So each XML part is read back and must end with its root's closing
/// tag. Returns the name of the first part that does not, or the empty text.
std::string cutShortPart(const std::string &path) {
  unzFile zip = unzOpen64(path.c_str());
  if (!zip)
    return "(the whole file)";
  std::string bad;
  std::vector<char> buffer(1 << 16);
  for (int r = unzGoToFirstFile(zip); r == UNZ_OK && bad.empty(); r = unzGoToNextFile(zip)) {
    char name[512];
    if (unzGetCurrentFileInfo64(zip, nullptr, name, sizeof name, nullptr, 0, nullptr, 0) !=
        UNZ_OK) {
      bad = "(a part without a name)";
      break;
    }
    const std::string_view part(name);
    if (!part.ends_with(".xml") && !part.ends_with(".rels"))
      continue;
    std::string head, tail;
    int n = UNZ_ERRNO;
    if (unzOpenCurrentFile(zip) == UNZ_OK) {
      while ((n = unzReadCurrentFile(zip, buffer.data(), unsigned(buffer.size()))) > 0) {
        if (head.size() < 512)
          head.append(buffer.data(), std::min<std::size_t>(std::size_t(n), 512 - head.size()));
        tail.append(buffer.data(), std::size_t(n));
        if (tail.size() > 512)
          tail.erase(0, tail.size() - 512);
      }
      if (unzCloseCurrentFile(zip) != UNZ_OK)
        n = UNZ_CRCERROR;
    }
    while (!tail.empty() && std::isspace(static_cast<unsigned char>(tail.back())))
      tail.pop_back();
    const std::string_view root = rootName(head);
    if (n != 0 || root.empty() || !std::string_view(tail).ends_with("</" + std::string(root) + ">"))
      bad = name;
  }
  unzClose(zip);
  return bad;
}

} // namespace

std::optional<double> numberCell(std::string_view text) {
  // Number text always has a point or an exponent: ids, dates and codes leave here.
  if (text.empty() || text.find_first_of(".e") == std::string_view::npos ||
      !(text.front() == '-' || (text.front() >= '0' && text.front() <= '9')))
    return std::nullopt;
  const std::optional<double> v = numbers::readDecimal(text);
  if (!v || numbers::numberText(*v) != text || !writerKeeps(*v))
    return std::nullopt;
  return v;
}

std::int64_t workSteps(const RecordTable &rows) {
  return 2 * static_cast<std::int64_t>(rows.rowCount());
}

void writeWorkbook(const RecordTable &rows, const std::vector<std::string> &columns,
                   const std::string &path, const Tick &tick) {
  if (rows.rowCount() + 1 > LXW_ROW_MAX)
    throw std::runtime_error("a worksheet holds at most " + std::to_string(LXW_ROW_MAX - 1) +
                             " rows under its header row; the grid has " +
                             std::to_string(rows.rowCount()));
  if (columns.size() > LXW_COL_MAX)
    throw std::runtime_error("the grid has more columns than a worksheet holds");

  // The workbook is written beside the chosen file and takes its name only once it is whole, so
  // that a failure leaves an earlier file of that name as it was.
  safefile::PendingFile file(path, safefile::Mode::LikeTarget);
  CNumericLocale numeric;
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE; // each row goes to a temporary file as it is finished
  Workbook wb(workbook_new_opt(file.path().c_str(), &options));
  if (!wb)
    throw std::runtime_error("cannot start the workbook " + path);
  lxw_worksheet *sheet = workbook_add_worksheet(wb.get(), nullptr);
  if (!sheet)
    throw std::runtime_error("cannot start the worksheet of " + path +
                             " (is the temporary folder writable?)");

  std::string text; // the writer wants terminated strings
  auto put = [&](lxw_row_t r, std::size_t c, std::string_view value) {
    if (value.empty())
      return;
    const auto col = static_cast<lxw_col_t>(c);
    lxw_error err;
    if (const std::optional<double> number = numberCell(value)) {
      err = worksheet_write_number(sheet, r, col, *number, nullptr);
    } else {
      terminated(value, text);
      err = worksheet_write_string(sheet, r, col, text.c_str(), nullptr);
    }
    if (err != LXW_NO_ERROR)
      throw std::runtime_error("row " + std::to_string(r + 1) + ", column " + columns[c] + ": " +
                               lxw_strerror(err));
  };

  for (std::size_t c = 0; c < columns.size(); ++c) {
    text = columns[c];
    const lxw_error err =
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), text.c_str(), nullptr);
    if (err != LXW_NO_ERROR)
      throw std::runtime_error(std::string("header row: ") + lxw_strerror(err));
  }
  const auto rowCount = static_cast<std::int64_t>(rows.rowCount());
  const auto stillWanted = [&tick](std::int64_t done) {
    if (tick && !tick(done))
      throw Cancelled();
  };
  for (std::size_t r = 0; r < rows.rowCount(); ++r) {
    if (r % 4096 == 0)
      stillWanted(static_cast<std::int64_t>(r));
    const std::size_t n = std::min(rows.cellCount(r), columns.size());
    for (std::size_t c = 0; c < n; ++c) {
      const Cell cell = rows.cell(r, c);
      if (cell)
        put(static_cast<lxw_row_t>(r + 1), c, *cell);
    }
  }

  // Packing the file takes about as long as the rows took, in one call that cannot report.
  stillWanted(rowCount);
  // workbook_close frees the workbook whatever it returns.
  errno = 0;
  const lxw_error err = workbook_close(wb.release());
  if (err != LXW_NO_ERROR) {
    const int cause = errno;
    throw std::runtime_error(
        "cannot write " + path + ": " +
        (cause ? std::strerror(cause) + std::string(" (") + lxw_strerror(err) + ")"
               : std::string(lxw_strerror(err))));
  }
  stillWanted(2 * rowCount);
  const std::string cut = cutShortPart(file.path());
  if (!cut.empty())
    throw std::runtime_error("cannot write " + path + ": its part " + cut +
                             " came out cut short, because the writer's temporary files could "
                             "not be written in full (a full disk or a file size limit)");
  file.commit();
}

} // namespace exporter
