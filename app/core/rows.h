#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// One value of a row: the text shown, or nullopt for SQL NULL (shown as an empty cell).
using Cell = std::optional<std::string_view>;

/// What a row is in a report, so that a printed page can set headings and totals apart without
/// reading the texts.
enum class RowRole : std::uint8_t { Detail, Heading, SubTotal, Total };

/// Where the computations that produce rows (lists, ledger, statements, reconciliation) write
/// them: the grid's table, or a vector in tests and benchmarks.
class RowSink {
public:
  virtual ~RowSink() = default;
  /// Removes every row written so far.
  virtual void clear() = 0;
  /// Appends one row. The views need to live only for the call. A row may hold fewer cells
  /// than the grid has columns; the rest show empty.
  virtual void addRow(std::span<const Cell> cells) = 0;

  /// Appends one row in the given role. A sink that keeps no roles takes it as a plain row.
  virtual void addRowAs(RowRole role, std::span<const Cell> cells) {
    (void)role;
    addRow(cells);
  }

  /// Says that a row was read that comes later, once its reader has put the rows it holds in
  /// order: a sink that reports progress counts it now, and not again when it comes.
  virtual void rowPending() {}

  void addRow(std::initializer_list<Cell> cells) { addRow(std::span<const Cell>(cells)); }
  void addRowAs(RowRole role, std::initializer_list<Cell> cells) {
    addRowAs(role, std::span<const Cell>(cells));
  }
};

/// Thrown by work that the user stopped part-way (the Cancel of a progress dialog).
class Cancelled : public std::exception {
public:
  const char *what() const noexcept override { return "cancelled"; }
};

/// How long work reports how far it got: called with the rows done so far; false stops it.
using Tick = std::function<bool(std::int64_t done)>;

/// Passes every row on to `inner` and calls `tick` with the count every kEvery rows; when the
/// tick returns false, addRow throws Cancelled, which ends the query that writes the rows.
class TickingSink : public RowSink {
public:
  static constexpr std::int64_t kEvery = 2048;
  TickingSink(RowSink &inner, Tick tick) : inner_(inner), tick_(std::move(tick)) {}
  void clear() override {
    inner_.clear();
    done_ = 0;
    pending_ = 0;
  }
  using RowSink::addRow;
  void addRow(std::span<const Cell> cells) override {
    inner_.addRow(cells);
    added();
  }
  using RowSink::addRowAs;
  void addRowAs(RowRole role, std::span<const Cell> cells) override {
    inner_.addRowAs(role, cells);
    added();
  }
  void rowPending() override {
    ++pending_;
    ticked();
  }
  std::int64_t done() const { return done_; }

private:
  void added() {
    if (pending_ > 0)
      --pending_; // counted when it was read
    else
      ticked();
  }
  void ticked() {
    if (++done_ % kEvery == 0 && !tick_(done_))
      throw Cancelled();
  }

  RowSink &inner_;
  Tick tick_;
  std::int64_t done_ = 0;
  std::int64_t pending_ = 0;
};

/// A compact, append-only table of texts: one contiguous buffer of all cell bytes with an
/// offsets array and a null map, so that a million rows cost little more than their bytes.
class RecordTable : public RowSink {
public:
  void clear() override;
  using RowSink::addRow;
  void addRow(std::span<const Cell> cells) override;
  using RowSink::addRowAs;
  void addRowAs(RowRole role, std::span<const Cell> cells) override;

  std::size_t rowCount() const { return rowEnd_.size(); }
  /// How many cells the row holds (may be fewer than the grid's columns).
  std::size_t cellCount(std::size_t row) const;
  /// The cell's text; nullopt for NULL and for a column beyond the row's cells.
  Cell cell(std::size_t row, std::size_t col) const;
  /// An owned copy of the cell's text; nullopt for NULL, for a column beyond the row's cells
  /// and for a row beyond the last.
  std::optional<std::string> value(std::size_t row, std::size_t col) const;
  /// The row's texts, NULL as the empty text.
  std::vector<std::string> rowTexts(std::size_t row) const;
  /// The role the row was written in; Detail for a plain row.
  RowRole role(std::size_t row) const { return roles_[row]; }
  std::size_t byteCount() const { return bytes_.size(); }
  void reserve(std::size_t rows, std::size_t cellsPerRow, std::size_t bytes);

private:
  std::size_t cellBegin(std::size_t row) const { return row == 0 ? 0 : rowEnd_[row - 1]; }

  std::string bytes_;
  std::vector<std::uint32_t> cellEnd_; // end offset of each cell in bytes_
  std::vector<std::uint32_t> rowEnd_;  // end index of each row in cellEnd_
  std::vector<bool> null_;             // one flag per cell
  std::vector<RowRole> roles_;         // one per row
};

/// Rows kept where they were read from (the ledger file) and read a page at a time, so that a
/// grid holds only the pages on screen and an export writes the rows as it reads them.
class PagedRows {
public:
  virtual ~PagedRows() = default;
  /// How many rows there are, counted when the rows were listed.
  virtual std::size_t rowCount() const = 0;
  /// Writes rows `first` to `first + count - 1` into `sink`, in order; fewer past the last row or
  /// when lines went meanwhile. Throws on a failed read. May be called from several threads at
  /// once (the export reads pages side by side).
  virtual void read(std::size_t first, std::size_t count, RowSink &sink) const = 0;
};

/// A plain vector of rows, for tests and benchmarks.
class VectorSink : public RowSink {
public:
  using Row = std::vector<std::optional<std::string>>;
  void clear() override {
    rows.clear();
    roles.clear();
  }
  using RowSink::addRow;
  void addRow(std::span<const Cell> cells) override;
  using RowSink::addRowAs;
  void addRowAs(RowRole role, std::span<const Cell> cells) override;
  /// The rows with NULL as the empty text, each padded to `width` cells when given.
  std::vector<std::vector<std::string>> texts(std::size_t width = 0) const;

  std::vector<Row> rows;
  std::vector<RowRole> roles; ///< one per row
};
