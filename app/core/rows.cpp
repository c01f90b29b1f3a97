#include "rows.h"

#include <limits>
#include <stdexcept>

void RecordTable::clear() {
  bytes_.clear();
  cellEnd_.clear();
  rowEnd_.clear();
  null_.clear();
  roles_.clear();
}

void RecordTable::addRow(std::span<const Cell> cells) { addRowAs(RowRole::Detail, cells); }

void RecordTable::addRowAs(RowRole role, std::span<const Cell> cells) {
  for (const Cell &c : cells) {
    if (c)
      bytes_.append(c->data(), c->size());
    if (bytes_.size() > std::numeric_limits<std::uint32_t>::max())
      throw std::length_error("the list holds more text than it can show");
    cellEnd_.push_back(static_cast<std::uint32_t>(bytes_.size()));
    null_.push_back(!c.has_value());
  }
  rowEnd_.push_back(static_cast<std::uint32_t>(cellEnd_.size()));
  roles_.push_back(role);
}

std::size_t RecordTable::cellCount(std::size_t row) const { return rowEnd_[row] - cellBegin(row); }

Cell RecordTable::cell(std::size_t row, std::size_t col) const {
  const std::size_t first = cellBegin(row);
  if (col >= rowEnd_[row] - first)
    return std::nullopt;
  const std::size_t i = first + col;
  if (null_[i])
    return std::nullopt;
  const std::size_t begin = i == 0 ? 0 : cellEnd_[i - 1];
  return std::string_view(bytes_).substr(begin, cellEnd_[i] - begin);
}

std::optional<std::string> RecordTable::value(std::size_t row, std::size_t col) const {
  if (row >= rowCount())
    return std::nullopt;
  const Cell c = cell(row, col);
  return c ? std::optional<std::string>(std::string(*c)) : std::nullopt;
}

std::vector<std::string> RecordTable::rowTexts(std::size_t row) const {
  std::vector<std::string> out;
  const std::size_t n = cellCount(row);
  out.reserve(n);
  for (std::size_t c = 0; c < n; ++c)
    out.emplace_back(cell(row, c).value_or(std::string_view{}));
  return out;
}

void RecordTable::reserve(std::size_t rows, std::size_t cellsPerRow, std::size_t bytes) {
  rowEnd_.reserve(rows);
  cellEnd_.reserve(rows * cellsPerRow);
  null_.reserve(rows * cellsPerRow);
  roles_.reserve(rows);
  bytes_.reserve(bytes);
}

void VectorSink::addRow(std::span<const Cell> cells) { addRowAs(RowRole::Detail, cells); }

void VectorSink::addRowAs(RowRole role, std::span<const Cell> cells) {
  Row row;
  row.reserve(cells.size());
  for (const Cell &c : cells)
    row.push_back(c ? std::optional<std::string>(std::string(*c)) : std::nullopt);
  rows.push_back(std::move(row));
  roles.push_back(role);
}

std::vector<std::vector<std::string>> VectorSink::texts(std::size_t width) const {
  std::vector<std::vector<std::string>> out;
  out.reserve(rows.size());
  for (const Row &r : rows) {
    std::vector<std::string> t;
    for (const auto &c : r)
      t.push_back(c.value_or(std::string{}));
    while (t.size() < width)
      t.emplace_back();
    out.push_back(std::move(t));
  }
  return out;
}
