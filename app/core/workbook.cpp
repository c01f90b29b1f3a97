#include "workbook.h"

#include "numbers.h"
#include "safefile.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <xlsxwriter.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <locale.h>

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

// Spreadsheets show a number with at most 16 significant digits (most with 15); a value that
// needs 17 would look like another number there, so it stays text.
bool sixteenDigitsKeep(double v) {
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

/// The most characters a cell holds.
constexpr std::size_t kCellChars = 32767;

/// Appends the letters of the 0-based column `c`: 0 is A, 26 is AA.
void appendColumnName(std::string &out, std::size_t c) {
  char letters[4];
  int n = 0;
  for (++c; c > 0; c = (c - 1) / 26)
    letters[n++] = static_cast<char>('A' + (c - 1) % 26);
  while (n > 0)
    out += letters[--n];
}

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

/// The characters `text` takes in a cell: its UTF-8 characters, a NUL counting as the seven of
/// its escape.
std::size_t cellChars(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text)
    n += c == '\0' ? 7 : ((static_cast<unsigned char>(c) & 0xC0U) != 0x80U ? 1 : 0);
  return n;
}

/// Appends `text` as the XML of an inline string cell's text, as the writer spells it: & < > as
/// entities, every control character but tab and line feed as the sheet's escape _xHHHH_ (a
/// NUL, which would end the writer's text, included).
void appendEscaped(std::string &out, std::string_view text) {
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (u < 0x20 && c != '\t' && c != '\n') {
      static constexpr char hex[] = "0123456789ABCDEF";
      out += "_x00";
      out += hex[u >> 4];
      out += hex[u & 0xF];
      out += '_';
    } else {
      out += c;
    }
  }
}

/// The XML of the sheet's rows below the identifiers, which go straight into the workbook's
/// sheet part: the writer would print each number with 16 significant digits (the shown -99.6
/// as -99.59999999999999), and a figure is stored here as its own number text.
class RowWriter {
public:
  explicit RowWriter(std::string &out) : buffer_(out) {}

  /// Writes row `r` of `rows` as the sheet's row `sheetRow` (1-based).
  void row(std::size_t r, const RecordTable &rows, const std::vector<Column> &columns,
           std::size_t sheetRow) {
    const std::size_t n = std::min(rows.cellCount(r), columns.size());
    bool open = false;
    const std::string number = std::to_string(sheetRow);
    for (std::size_t c = 0; c < n; ++c) {
      const Cell cell = rows.cell(r, c);
      if (!cell || cell->empty())
        continue;
      if (!open) {
        buffer_ += "<row r=\"" + number + "\">";
        open = true;
      }
      buffer_ += "<c r=\"";
      appendColumnName(buffer_, c);
      buffer_ += number;
      if (columns[c].figures && numberCell(*cell)) {
        buffer_ += "\"><v>";
        buffer_ += *cell;
        buffer_ += "</v></c>";
        continue;
      }
      if (cellChars(*cell) > kCellChars)
        throw std::runtime_error("row " + number + ", column " + columns[c].id + ": " +
                                 lxw_strerror(LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED));
      buffer_ += isBlank(cell->front()) || isBlank(cell->back())
                     ? "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">"
                     : "\" t=\"inlineStr\"><is><t>";
      appendEscaped(buffer_, *cell);
      buffer_ += "</t></is></c>";
    }
    if (open)
      buffer_ += "</row>";
  }

private:
  std::string &buffer_;
};

/// A run of the sheet part's XML, deflated on its own so that runs can be packed side by side:
/// each but the last ends on a byte boundary (a sync flush), and their concatenation is one
/// deflate stream.
struct Packed {
  std::string bytes;
  uLong crc = 0;
  std::uint64_t size = 0; ///< the XML's length
};

Packed pack(std::string_view xml, bool last) {
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK)
    throw std::runtime_error("cannot start packing the sheet: out of memory");
  Packed out;
  out.size = xml.size();
  out.crc = crc32_z(0, reinterpret_cast<const Bytef *>(xml.data()), xml.size());
  // The bound of one deflate call, and room for the flush's empty block.
  out.bytes.resize(deflateBound(&z, static_cast<uLong>(xml.size())) + 64);
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(xml.data()));
  z.avail_in = static_cast<uInt>(xml.size());
  z.next_out = reinterpret_cast<Bytef *>(out.bytes.data());
  z.avail_out = static_cast<uInt>(out.bytes.size());
  const int res = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
  const bool whole = z.avail_in == 0 && (last ? res == Z_STREAM_END : res == Z_OK);
  out.bytes.resize(z.total_out);
  deflateEnd(&z);
  if (!whole)
    throw std::runtime_error("cannot pack the sheet");
  return out;
}

/// The rows to write: a held table, or pages read as the rows are written, never all at once.
class RowFeed {
public:
  explicit RowFeed(const RecordTable &held) : held_(&held), rows_(held.rowCount()) {}
  explicit RowFeed(const PagedRows &paged) : paged_(&paged), rows_(paged.rowCount()) {}

  std::size_t rowCount() const { return rows_; }
  bool held() const { return held_ != nullptr; }

  /// The rows `first` to `first + count - 1`: the table that holds them and the row of the first
  /// in it, read into `page` when paged. The table may hold fewer when lines went since they
  /// were counted. Called from several threads at once.
  std::pair<const RecordTable *, std::size_t> rows(std::size_t first, std::size_t count,
                                                   RecordTable &page) const {
    if (held_)
      return {held_, first};
    paged_->read(first, count, page);
    return {&page, 0};
  }
  const RecordTable &heldTable() const { return *held_; }

private:
  const RecordTable *held_ = nullptr;
  const PagedRows *paged_ = nullptr;
  std::size_t rows_ = 0;
};

/// The extent of a sheet that holds rows `from` to `to - 1` under the identifiers: "A1" or
/// "A1:<last column><last row>" of the cells that get written. Paged rows are not read twice for
/// it: their extent is the identifiers' columns down to the last row.
std::string dimension(const RowFeed &feed, const std::vector<Column> &columns, std::size_t from,
                      std::size_t to) {
  std::size_t lastRow = 0, lastCol = 0;
  for (std::size_t c = 0; c < columns.size(); ++c)
    if (!columns[c].id.empty())
      lastCol = std::max(lastCol, c);
  if (!feed.held())
    lastRow = to - from;
  for (std::size_t r = from; feed.held() && r < to; ++r) {
    const RecordTable &rows = feed.heldTable();
    const std::size_t n = std::min(rows.cellCount(r), columns.size());
    for (std::size_t c = 0; c < n; ++c) {
      const Cell cell = rows.cell(r, c);
      if (cell && !cell->empty()) {
        lastRow = r - from + 1;
        lastCol = std::max(lastCol, c);
      }
    }
  }
  std::string ref = "A1";
  if (lastRow == 0 && lastCol == 0)
    return ref;
  ref += ':';
  appendColumnName(ref, lastCol);
  ref += std::to_string(lastRow + 1);
  return ref;
}

/// How many rows a run packs, and how many threads pack runs at once.
constexpr std::size_t kRunRows = 8192;
std::size_t packingThreads() {
  return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
}

/// The 1-based number of the sheet part `name` ("xl/worksheets/sheet2.xml" is 2), or 0.
std::size_t sheetNumber(std::string_view name) {
  static constexpr std::string_view head = "xl/worksheets/sheet", tail = ".xml";
  if (!name.starts_with(head) || !name.ends_with(tail))
    return 0;
  const std::string_view digits = name.substr(head.size(), name.size() - head.size() - tail.size());
  std::size_t n = 0;
  const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  return res.ec == std::errc{} && res.ptr == digits.data() + digits.size() ? n : 0;
}

/// Writes the workbook the writer made at `from` (its identifiers rows alone) as `to`: every
/// part copied as it is stored, except the sheets, of which sheet k gets the rows from
/// (k - 1) * `sheetRows` on below its identifiers and the extent that they give it. `stillWanted`
/// is called with the rows written so far.
void writeRows(const std::string &from, const std::string &to, const RowFeed &rows,
               const std::vector<Column> &columns, std::size_t sheetRows,
               const std::function<void(std::int64_t)> &stillWanted) {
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
  const auto damaged = [&to] {
    throw std::runtime_error("cannot write " + to + ": the workbook's frame cannot be read back");
  };
  const auto failed = [&to] {
    throw std::runtime_error("cannot write " + to + ": " + std::strerror(errno));
  };
  f.in = unzOpen64(from.c_str());
  if (!f.in)
    damaged();
  f.out = zipOpen64(to.c_str(), APPEND_STATUS_CREATE);
  if (!f.out)
    failed();
  std::vector<char> buffer(1 << 16);
  std::size_t sheetsSeen = 0;
  for (int r = unzGoToFirstFile(f.in); r != UNZ_END_OF_LIST_OF_FILE; r = unzGoToNextFile(f.in)) {
    unz_file_info64 info{};
    char name[512];
    if (r != UNZ_OK ||
        unzGetCurrentFileInfo64(f.in, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
      damaged();
    zip_fileinfo zi{};
    zi.dosDate = info.dosDate;
    zi.internal_fa = info.internal_fa;
    zi.external_fa = info.external_fa;
    const std::size_t number = sheetNumber(name);
    const bool sheet = number != 0;
    int method = 0, level = 0;
    if (unzOpenCurrentFile2(f.in, &method, &level, sheet ? 0 : 1) != UNZ_OK)
      damaged();
    std::string xml; // the sheet, which is small without its rows
    int n = 0;
    if (!sheet) {
      if (zipOpenNewFileInZip2_64(f.out, name, &zi, nullptr, 0, nullptr, 0, nullptr, method, level,
                                  1, 0) != ZIP_OK)
        failed();
    }
    while ((n = unzReadCurrentFile(f.in, buffer.data(), static_cast<unsigned>(buffer.size()))) >
           0) {
      if (sheet)
        xml.append(buffer.data(), static_cast<std::size_t>(n));
      else if (zipWriteInFileInZip(f.out, buffer.data(), static_cast<unsigned>(n)) != ZIP_OK)
        failed();
    }
    if (n < 0 || unzCloseCurrentFile(f.in) != UNZ_OK)
      damaged();
    if (!sheet) {
      if (zipCloseFileInZipRaw64(f.out, info.uncompressed_size, info.crc) != ZIP_OK)
        failed();
      continue;
    }
    ++sheetsSeen;
    const std::size_t first = std::min(rows.rowCount(), (number - 1) * sheetRows);
    const std::size_t last = std::min(rows.rowCount(), first + sheetRows);
    static constexpr std::string_view dimOpen = "<dimension ref=\"";
    const std::size_t dim = xml.find(dimOpen);
    const std::size_t dimEnd = dim == std::string::npos ? dim : xml.find('"', dim + dimOpen.size());
    // The rows go before the end of the sheet's data, which is an empty element when the frame
    // has no identifiers.
    std::size_t end = xml.rfind("</sheetData>");
    const std::size_t empty = end == std::string::npos ? xml.rfind("<sheetData/>") : end;
    if (end == std::string::npos && empty != std::string::npos)
      xml.replace(empty, std::strlen("<sheetData/>"), "<sheetData></sheetData>"),
          end = empty + std::strlen("<sheetData>");
    if (dimEnd == std::string::npos || end == std::string::npos || end < dimEnd)
      damaged();
    // A sheet of many rows may pass 4 GiB, which needs the 64-bit sizes.
    // The sheet goes in packed by pack(), as it is (raw).
    if (zipOpenNewFileInZip2_64(f.out, name, &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION, 1, 1) != ZIP_OK)
      failed();
    uLong crc = crc32_z(0, nullptr, 0);
    std::uint64_t size = 0;
    const auto put = [&](const Packed &p) {
      if (!p.bytes.empty() && zipWriteInFileInZip(f.out, p.bytes.data(),
                                                  static_cast<unsigned>(p.bytes.size())) != ZIP_OK)
        failed();
      crc = crc32_combine64(crc, p.crc, static_cast<z_off64_t>(p.size));
      size += p.size;
    };
    const std::string_view whole(xml);
    std::string head(whole.substr(0, dim + dimOpen.size()));
    head += dimension(rows, columns, first, last);
    head += whole.substr(dimEnd, end - dimEnd);
    put(pack(head, false));
    // The rows are read, spelled and packed in runs on several threads, and written in order.
    const auto run = [&rows, &columns, first](std::size_t start, std::size_t count) {
      RecordTable page;
      const auto [table, at] = rows.rows(start, count, page);
      std::string out;
      RowWriter writer(out);
      const std::size_t got = std::min(count, table->rowCount() - std::min(table->rowCount(), at));
      for (std::size_t i = 0; i < got; ++i)
        writer.row(at + i, *table, columns, start - first + i + 2);
      return pack(out, false);
    };
    std::deque<std::future<Packed>> running;
    const std::size_t inFlight = packingThreads() + 1;
    std::size_t next = first, done = first;
    while (done < last) {
      while (next < last && running.size() < inFlight) {
        const std::size_t count = std::min(kRunRows, last - next);
        running.push_back(std::async(std::launch::async, run, next, count));
        next += count;
      }
      stillWanted(static_cast<std::int64_t>(done));
      put(running.front().get());
      running.pop_front();
      done = std::min(last, done + kRunRows);
    }
    put(pack(whole.substr(end), true));
    if (zipCloseFileInZipRaw64(f.out, size, crc) != ZIP_OK)
      failed();
  }
  if (sheetsSeen == 0 || sheetsSeen * sheetRows < rows.rowCount())
    damaged();
  const int closed = zipClose(f.out, nullptr);
  f.out = nullptr;
  if (closed != ZIP_OK)
    failed();
}

} // namespace

std::optional<double> numberCell(std::string_view text) {
  // Number text always has a point or an exponent: ids, dates and codes leave here.
  if (text.empty() || text.find_first_of(".e") == std::string_view::npos ||
      !(text.front() == '-' || (text.front() >= '0' && text.front() <= '9')))
    return std::nullopt;
  const std::optional<double> v = numbers::readDecimal(text);
  if (!v || numbers::numberText(*v) != text || !sixteenDigitsKeep(*v))
    return std::nullopt;
  return v;
}

std::int64_t workSteps(std::size_t rows) { return 2 * static_cast<std::int64_t>(rows); }

std::int64_t workSteps(const RecordTable &rows) { return workSteps(rows.rowCount()); }

namespace {

void write(const RowFeed &rows, const std::vector<Column> &columns, const std::string &path,
           const Tick &tick, std::size_t sheetRows) {
  if (sheetRows == 0 || sheetRows > kSheetRows)
    throw std::invalid_argument("a worksheet holds 1 to " + std::to_string(kSheetRows) +
                                " rows under its header row");
  if (columns.size() > LXW_COL_MAX)
    throw std::runtime_error("the grid has more columns than a worksheet holds");
  // A grid longer than a sheet goes on further sheets, each under the identifiers.
  const std::size_t sheets =
      std::max<std::size_t>(1, (rows.rowCount() + sheetRows - 1) / sheetRows);

  // The workbook is written beside the chosen file and takes its name only once it is whole, so
  // that a failure leaves an earlier file of that name as it was. The writer makes its frame
  // (the identifiers rows, the styles and the package's other parts) in a second file beside it.
  safefile::PendingFile file(path, safefile::Mode::LikeTarget);
  safefile::PendingFile frame(path, safefile::Mode::Private);
  {
    CNumericLocale numeric;
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // each row goes to a temporary file as it is finished
    Workbook wb(workbook_new_opt(frame.path().c_str(), &options));
    if (!wb)
      throw std::runtime_error("cannot start the workbook " + path);
    std::string text; // the writer wants terminated strings
    for (std::size_t k = 0; k < sheets; ++k) {
      lxw_worksheet *sheet = workbook_add_worksheet(wb.get(), nullptr);
      if (!sheet)
        throw std::runtime_error("cannot start the worksheet of " + path +
                                 " (is the temporary folder writable?)");
      for (std::size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].id.empty())
          continue;
        terminated(columns[c].id, text);
        const lxw_error err =
            worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), text.c_str(), nullptr);
        if (err != LXW_NO_ERROR)
          throw std::runtime_error(std::string("header row: ") + lxw_strerror(err));
      }
    }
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
  }
  // The writer does not check its writes to the frame's scratch files, so the frame, which is
  // small, is read back; the rows are then written with checked writes, and need no reading back.
  const std::string cut = cutShortPart(frame.path());
  if (!cut.empty())
    throw std::runtime_error("cannot write " + path + ": its part " + cut +
                             " came out cut short, because the writer's temporary files could "
                             "not be written in full (a full disk or a file size limit)");

  const auto rowCount = static_cast<std::int64_t>(rows.rowCount());
  // Packing goes with the rows: each row counts for two steps.
  const auto stillWanted = [&tick](std::int64_t rowsDone) {
    if (tick && !tick(2 * rowsDone))
      throw Cancelled();
  };
  writeRows(frame.path(), file.path(), rows, columns, sheetRows, stillWanted);
  stillWanted(rowCount);
  file.commit();
}

} // namespace

void writeWorkbook(const RecordTable &rows, const std::vector<Column> &columns,
                   const std::string &path, const Tick &tick, std::size_t sheetRows) {
  RowFeed feed(rows);
  write(feed, columns, path, tick, sheetRows);
}

void writeWorkbook(const PagedRows &rows, const std::vector<Column> &columns,
                   const std::string &path, const Tick &tick, std::size_t sheetRows) {
  RowFeed feed(rows);
  write(feed, columns, path, tick, sheetRows);
}

} // namespace exporter
