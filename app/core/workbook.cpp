#include "workbook.h"

#include "numbers.h"
#include "safefile.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <functional>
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

/// The significant digits of a number text, without sign, point, exponent or the zeros around
/// them: "-99.59999999999999" gives "9959999999999999", "1E+22" gives "1".
std::string significand(std::string_view text) {
  std::string digits;
  for (const char c : text) {
    if (c == 'e' || c == 'E')
      break;
    if (c >= '0' && c <= '9' && !(digits.empty() && c == '0'))
      digits += c;
  }
  while (!digits.empty() && digits.back() == '0')
    digits.pop_back();
  return digits;
}

/// True when the writer's 16 digits of `v` (it prints "%.16G") differ from the digits of its
/// number text `text`, as -99.59999999999999 does from -99.6.
bool writerAddsNoise(double v, std::string_view text) {
  char buf[40];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 16);
  return significand(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf))) !=
         significand(text);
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

constexpr const char *kSheetPart = "xl/worksheets/sheet1.xml";

/// Copies the sheet's XML from `read` to `write`, each number value ("<v>...</v>"; the sheet has
/// no formulas and its texts are inline, so only number cells hold one) spelt as its number
/// text. Every value is one that the writer's digits carry unchanged (numberCell), so reading
/// them gives the number written.
class NumberRespeller {
public:
  explicit NumberRespeller(std::function<void(std::string_view)> write)
      : write_(std::move(write)) {}

  void feed(std::string_view chunk) {
    static constexpr std::string_view open = "<v>", close = "</v>";
    pending_.append(chunk);
    std::size_t from = 0;
    for (;;) {
      const std::size_t at = pending_.find(open, from);
      if (at == std::string::npos) {
        // Keep what could be the start of an opening tag cut by the chunk's end.
        const std::size_t keep = std::min(pending_.size() - from, open.size() - 1);
        put(std::string_view(pending_).substr(from, pending_.size() - from - keep));
        pending_.erase(0, pending_.size() - keep);
        return;
      }
      const std::size_t end = pending_.find(close, at + open.size());
      if (end == std::string::npos) {
        put(std::string_view(pending_).substr(from, at - from));
        pending_.erase(0, at);
        return;
      }
      put(std::string_view(pending_).substr(from, at + open.size() - from));
      const std::string_view value =
          std::string_view(pending_).substr(at + open.size(), end - at - open.size());
      double v = 0;
      const auto res = std::from_chars(value.data(), value.data() + value.size(), v);
      if (res.ec == std::errc() && res.ptr == value.data() + value.size())
        put(numbers::numberText(v));
      else
        put(value);
      from = end;
    }
  }

  void finish() {
    put(pending_);
    pending_.clear();
    write_(out_);
    out_.clear();
  }

private:
  // Many short pieces go out as one write.
  void put(std::string_view piece) {
    out_.append(piece);
    if (out_.size() >= (1U << 16)) {
      write_(out_);
      out_.clear();
    }
  }

  std::function<void(std::string_view)> write_;
  std::string pending_;
  std::string out_;
};

/// Writes the workbook `from` again as `to`, every part copied as it is stored except the
/// sheet, whose number values are spelt as their number texts (NumberRespeller). `progress` is
/// called with the share of the sheet read, from 0 to 1.
void respellNumbers(const std::string &from, const std::string &to,
                    const std::function<void(double)> &progress) {
  struct Files {
    unzFile in = nullptr;
    zipFile out = nullptr;
    ~Files() {
      if (in)
        unzClose(in);
      if (out)
        zipClose(out, nullptr);
    }
  } f;
  const auto fail = [&to](const std::string &what) {
    throw std::runtime_error("cannot write " + to + ": " + what);
  };
  f.in = unzOpen64(from.c_str());
  if (!f.in)
    fail("the workbook just written cannot be read back");
  f.out = zipOpen64(to.c_str(), APPEND_STATUS_CREATE);
  if (!f.out)
    fail(std::strerror(errno));
  std::vector<char> buffer(1 << 16);
  for (int r = unzGoToFirstFile(f.in); r != UNZ_END_OF_LIST_OF_FILE; r = unzGoToNextFile(f.in)) {
    if (r != UNZ_OK)
      fail("the workbook just written is damaged");
    unz_file_info64 info{};
    char name[512];
    if (unzGetCurrentFileInfo64(f.in, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
      fail("the workbook just written is damaged");
    zip_fileinfo zi{};
    zi.dosDate = info.dosDate;
    zi.internal_fa = info.internal_fa;
    zi.external_fa = info.external_fa;
    const bool sheet = std::string_view(name) == kSheetPart;
    // A part that may outgrow 4 GiB as it is respelt gets the 64-bit sizes.
    const int zip64 = info.uncompressed_size >= 0xC0000000U ? 1 : 0;
    int method = 0, level = 0;
    if (unzOpenCurrentFile2(f.in, &method, &level, sheet ? 0 : 1) != UNZ_OK)
      fail("the workbook just written is damaged");
    if (zipOpenNewFileInZip2_64(f.out, name, &zi, nullptr, 0, nullptr, 0, nullptr,
                                sheet ? Z_DEFLATED : method, sheet ? Z_BEST_SPEED : level,
                                sheet ? 0 : 1, zip64) != ZIP_OK)
      fail(std::strerror(errno));
    const auto write = [&](std::string_view bytes) {
      if (!bytes.empty() &&
          zipWriteInFileInZip(f.out, bytes.data(), static_cast<unsigned>(bytes.size())) != ZIP_OK)
        fail(std::strerror(errno));
    };
    NumberRespeller respell(write);
    std::uint64_t read = 0;
    int n = 0;
    while ((n = unzReadCurrentFile(f.in, buffer.data(), static_cast<unsigned>(buffer.size()))) >
           0) {
      const std::string_view chunk(buffer.data(), static_cast<std::size_t>(n));
      if (sheet) {
        respell.feed(chunk);
        read += static_cast<std::uint64_t>(n);
        if (progress && info.uncompressed_size)
          progress(double(read) / double(info.uncompressed_size));
      } else {
        write(chunk);
      }
    }
    if (n < 0 || unzCloseCurrentFile(f.in) != UNZ_OK)
      fail("the workbook just written is damaged");
    if (sheet)
      respell.finish();
    const int closed = sheet ? zipCloseFileInZip(f.out)
                             : zipCloseFileInZipRaw64(f.out, info.uncompressed_size, info.crc);
    if (closed != ZIP_OK)
      fail(std::strerror(errno));
  }
  const int closed = zipClose(f.out, nullptr);
  f.out = nullptr;
  if (closed != ZIP_OK)
    fail(std::strerror(errno));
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
  return 3 * static_cast<std::int64_t>(rows.rowCount());
}

void writeWorkbook(const RecordTable &rows, const std::vector<Column> &columns,
                   const std::string &path, const Tick &tick) {
  if (rows.rowCount() + 1 > LXW_ROW_MAX)
    throw std::runtime_error("a worksheet holds at most " + std::to_string(LXW_ROW_MAX - 1) +
                             " rows under its header row; the grid has " +
                             std::to_string(rows.rowCount()));
  if (columns.size() > LXW_COL_MAX)
    throw std::runtime_error("the grid has more columns than a worksheet holds");

  // The workbook is written beside the chosen file and takes its name only once it is whole, so
  // that a failure leaves an earlier file of that name as it was.
  // The writer's own file is written again beside it when a number's digits need respelling.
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
  bool noisy = false;
  auto put = [&](lxw_row_t r, std::size_t c, std::string_view value) {
    if (value.empty())
      return;
    const auto col = static_cast<lxw_col_t>(c);
    lxw_error err;
    const std::optional<double> number =
        columns[c].figures ? numberCell(value) : std::optional<double>();
    if (number) {
      noisy = noisy || writerAddsNoise(*number, value);
      err = worksheet_write_number(sheet, r, col, *number, nullptr);
    } else {
      terminated(value, text);
      err = worksheet_write_string(sheet, r, col, text.c_str(), nullptr);
    }
    if (err != LXW_NO_ERROR)
      throw std::runtime_error("row " + std::to_string(r + 1) + ", column " + columns[c].id + ": " +
                               lxw_strerror(err));
  };

  for (std::size_t c = 0; c < columns.size(); ++c) {
    text = columns[c].id;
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
  std::optional<safefile::PendingFile> respelt;
  if (noisy) {
    respelt.emplace(path, safefile::Mode::LikeTarget);
    respellNumbers(file.path(), respelt->path(), [&](double share) {
      stillWanted(2 * rowCount + static_cast<std::int64_t>(share * double(rowCount)));
    });
  }
  safefile::PendingFile &done = respelt ? *respelt : file;
  stillWanted(3 * rowCount);
  const std::string cut = cutShortPart(done.path());
  if (!cut.empty())
    throw std::runtime_error("cannot write " + path + ": its part " + cut +
                             " came out cut short, because the writer's temporary files could "
                             "not be written in full (a full disk or a file size limit)");
  done.commit();
}

} // namespace exporter
