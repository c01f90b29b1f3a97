#include "clock.h"

namespace clock_ {
namespace {
std::function<QDateTime()> &source() {
  static std::function<QDateTime()> s;
  return s;
}
} // namespace

QDateTime now() { return source() ? source()() : QDateTime::currentDateTime(); }

ScopedNow::ScopedNow(std::function<QDateTime()> s) : previous_(std::move(source())) {
  source() = std::move(s);
}
ScopedNow::~ScopedNow() { source() = std::move(previous_); }

} // namespace clock_
