#include "backup.h"

#include "clock.h"
#include "dialogs.h"
#include "op.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <exception>
#include <thread>

namespace backup {

namespace {

/// Pages a step of a copy takes: 4 MB of a ledger of 4 KB pages, a few milliseconds' work.
constexpr int kPagesPerStep = 1024;
/// How long a turn of the event loop gives the daily copy before the windows' events go first.
constexpr auto kTurn = std::chrono::milliseconds(8);
/// How long the daily copy waits before it looks again at a ledger held by a writer, or at an
/// operation under the busy cursor.
constexpr int kWaitMs = 50;

/// Run-wide, so that a failing daily copy asks for attention once, not at every login.
QDate &failedDailyOn() {
  static QDate day;
  return day;
}

QString failedText(const QString &cause) {
  return kFailedText + cause + QStringLiteral(". The work goes on without it.");
}

/// The daily copy on the event loop of the program: a few steps at every turn, while no
/// operation runs in the foreground, so that the windows stay usable. It dies with its parent,
/// and with it the copy not yet whole.
class DailyCopy final : public QObject {
public:
  DailyCopy(QWidget *parent, std::unique_ptr<Copy> copy)
      : QObject(parent), parent_(parent), copy_(std::move(copy)) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &DailyCopy::turn);
    timer_.start(0);
  }

private:
  void turn() {
    // An operation under the busy cursor (its own progress dialog turning the event loop
    // included) goes first; the copy follows it.
    if (QApplication::overrideCursor()) {
      timer_.start(kWaitMs);
      return;
    }
    const auto until = std::chrono::steady_clock::now() + kTurn;
    try {
      do {
        const std::int64_t before = copy_->pagesDone();
        if (copy_->step(kPagesPerStep)) {
          deleteLater();
          return;
        }
        // A step that copied nothing found the ledger held by a writer: look again later.
        if (copy_->pagesDone() == before) {
          timer_.start(kWaitMs);
          return;
        }
      } while (std::chrono::steady_clock::now() < until);
      timer_.start(0);
    } catch (const std::exception &e) {
      copy_.reset(); // the temporary goes before the box
      failedDailyOn() = clock_::now().date();
      deleteLater();
      dialogs::error(parent_, failedText(QString::fromUtf8(e.what())));
    }
  }

  QWidget *parent_;
  std::unique_ptr<Copy> copy_;
  QTimer timer_;
};

QPointer<QObject> &running() {
  static QPointer<QObject> copy;
  return copy;
}

} // namespace

Outcome takeShown(QWidget *parent, std::string_view reason) {
  Outcome out;
  out.failure =
      op::attempt([&] {
        Copy copy(reason);
        const std::unique_ptr<dialogs::Progress> shown =
            dialogs::progress(parent, kCopyingText, copy.pagesTotal());
        while (!copy.step(kPagesPerStep)) {
          if (!shown->step(copy.pagesDone())) {
            out.cancelled = true;
            return;
          }
          if (copy.naming()) // the flush to the disk: nothing to do but keep the dialog painted
            std::this_thread::sleep_for(std::chrono::milliseconds(kWaitMs / 2));
        }
      }).failure;
  return out;
}

void dailyOrWarn(QWidget *parent) {
  const QDate today = clock_::now().date();
  if (dailyRunning() || failedDailyOn() == today || !noneOn(today) || unchangedSinceNewest())
    return;
  try {
    running() = new DailyCopy(parent, std::make_unique<Copy>("daily"));
  } catch (const std::exception &e) {
    failedDailyOn() = today;
    dialogs::error(parent, failedText(QString::fromUtf8(e.what())));
  }
}

bool dailyRunning() { return !running().isNull(); }

} // namespace backup
