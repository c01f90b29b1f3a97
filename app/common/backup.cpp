#include "backup.h"

#include "clock.h"
#include "dialogs.h"
#include "op.h"

namespace backup {

namespace {

/// Run-wide, so that a failing daily copy asks for attention once, not at every login.
QDate &failedDailyOn() {
  static QDate day;
  return day;
}

} // namespace

bool takeOrWarn(QWidget *parent, std::string_view reason) {
  // A long ledger takes a moment to copy.
  const std::optional<QString> failure = op::attempt([&] { take(reason); });
  if (!failure)
    return true;
  dialogs::error(parent, kFailedText + *failure + QStringLiteral(". The work goes on without it."));
  return false;
}

void dailyOrWarn(QWidget *parent) {
  const QDate today = clock_::now().date();
  if (failedDailyOn() == today || !noneOn(today))
    return;
  if (!takeOrWarn(parent, "daily"))
    failedDailyOn() = today;
}

} // namespace backup
