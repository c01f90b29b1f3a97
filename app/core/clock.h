#pragma once

#include <QDateTime>

#include <functional>

/// The local clock as the screens read it (clock lines, the default statement period).
namespace clock_ {

/// The current local date and time, or what a test set.
QDateTime now();

/// Makes now() return what `source` returns until the guard dies (tests only).
class ScopedNow {
public:
  explicit ScopedNow(std::function<QDateTime()> source);
  ~ScopedNow();
  ScopedNow(const ScopedNow &) = delete;
  ScopedNow &operator=(const ScopedNow &) = delete;

private:
  std::function<QDateTime()> previous_;
};

} // namespace clock_
