// The first login of the day: how long the administrator waits for the dashboard while the day's
// copy of the ledger is made, against the copy made whole before the dashboard opened.

#include "backup.h"
#include "bench_support.h"
#include "main.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace {

using namespace bench;

namespace fs = std::filesystem;

/// A login window with the administrator's ID and password typed, ready for Admin.
struct LoginWindow {
  LoginWindow() : root(std::make_unique<QWidget>()), login(new Login_System(root.get())) {
    login->employeeIdEntry()->setText(QStringLiteral("100"));
    login->passwordEntry()->setText(QStringLiteral("123"));
  }
  void admin() { root->findChild<QPushButton *>(QStringLiteral("btn_admin"))->click(); }
  std::unique_ptr<QWidget> root;
  Login_System *login;
};

/// The day's copy goes on while the login window lives; waits for it, untimed. Returns the
/// longest turn of the event loop meanwhile in milliseconds: how long a key press could wait.
double awaitCopy() {
  double longest = 0;
  while (backup::dailyRunning()) {
    QElapsedTimer turn;
    turn.start();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    longest = std::max(longest, static_cast<double>(turn.nsecsElapsed()) / 1e6);
  }
  return longest;
}

const bool registered = [] {
  // The new day's login on a ledger changed since its last copy: the dashboard at once, the copy
  // after it on the event loop (copy_s: from the click to the copy whole).
  registerPerSizeOnce("daily_copy/login_changed", Variant::Indexed,
                      [](benchmark::State &state, auto) {
                        double copyS = 0;
                        double longestTurn = 0;
                        for (auto _ : state) {
                          state.PauseTiming();
                          fs::remove_all(backup::kFolder);
                          LoginWindow w;
                          QElapsedTimer whole;
                          state.ResumeTiming();
                          whole.start();
                          w.admin();
                          state.PauseTiming();
                          longestTurn = std::max(longestTurn, awaitCopy());
                          copyS = static_cast<double>(whole.nsecsElapsed()) / 1e9;
                          if (backup::copies().size() != 1)
                            state.SkipWithError("no daily copy was made");
                          w.root.reset();
                          state.ResumeTiming();
                        }
                        state.counters["copy_s"] = copyS;
                        state.counters["turn_max_ms"] = longestTurn;
                        fs::remove_all(backup::kFolder);
                        noErrorBoxes(state);
                      });
  // The same login on a ledger its newest copy still holds: no copy.
  registerPerSizeOnce("daily_copy/login_unchanged", Variant::Indexed,
                      [](benchmark::State &state, auto) {
                        for (auto _ : state) {
                          state.PauseTiming();
                          fs::remove_all(backup::kFolder);
                          backup::take("removal");
                          LoginWindow w;
                          state.ResumeTiming();
                          w.admin();
                          state.PauseTiming();
                          awaitCopy();
                          if (backup::copies().size() != 1)
                            state.SkipWithError("a copy was made of an unchanged ledger");
                          w.root.reset();
                          state.ResumeTiming();
                        }
                        fs::remove_all(backup::kFolder);
                        noErrorBoxes(state);
                      });
  // The whole copy at once, as the login used to make it before the dashboard opened.
  registerPerSizeOnce("daily_copy/whole_copy", Variant::Indexed, [](benchmark::State &state, auto) {
    for (auto _ : state) {
      state.PauseTiming();
      fs::remove_all(backup::kFolder);
      state.ResumeTiming();
      backup::take("daily");
    }
    fs::remove_all(backup::kFolder);
  });
  return true;
}();

} // namespace
