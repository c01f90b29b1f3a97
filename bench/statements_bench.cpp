// The financial statements: the trial balance, the income statement and the balance sheet for
// one year and for the default period the statement screen opens with.

#include "literal.h"
#include "screen_helpers.h"

#include <QDate>

namespace {

using namespace bench;

std::string today() { return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toStdString(); }

const bool registered = [] {
  registerPerSize("statements_year/literal", Variant::Plain, [](benchmark::State &state, auto n) {
    const std::string y = facts(n).lastYear;
    for (auto _ : state) {
      VectorSink tb, is, bs;
      literal::statements(y + "0101", y + "1228", true, tb, is, bs);
      state.counters["rows"] = static_cast<double>(tb.rows.size() + is.rows.size() + bs.rows.size());
    }
  });
  registerPerSize("statements_default/literal", Variant::Plain, [](benchmark::State &state, auto) {
    const std::string to = today();
    for (auto _ : state) {
      VectorSink tb, is, bs;
      literal::statements("19000101", to, false, tb, is, bs);
      state.counters["rows"] = static_cast<double>(tb.rows.size() + is.rows.size() + bs.rows.size());
    }
  });
  return true;
}();

} // namespace
