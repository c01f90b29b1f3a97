// How long the login window takes to refuse: a wrong password for an active user, an unknown ID
// and an inactive user must cost the same, or the time tells which IDs exist.

#include "bench_support.h"
#include "main.h"

#include <SQLiteCpp/Database.h>

#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <filesystem>
#include <memory>

namespace {

using namespace bench;

struct Refusal {
  const char *name;
  const char *id;
  const char *typed;
};

const bool registered = [] {
  for (const Refusal r :
       {Refusal{"wrong_password", "101", "124"}, Refusal{"unknown_id", "999", "123"},
        Refusal{"inactive_user", "102", "abc"}}) {
    benchmark::RegisterBenchmark(
        (std::string("login_refused/") + r.name).c_str(),
        [r](benchmark::State &state) {
          const std::filesystem::path dir = scratchCopy(sizes().front(), Variant::Indexed, "login");
          {
            SQLite::Database db((dir / "brenvik.db").string(), SQLite::OPEN_READWRITE);
            db.exec("INSERT OR REPLACE INTO user (uid, name, pass, utype, status) VALUES (102, "
                    "'Gone', 'abc', 'Employee', 'Inactive')");
          }
          const InDir in(dir);
          auto root = std::make_unique<QWidget>();
          auto *login = new Login_System(root.get());
          auto *button = root->findChild<QPushButton *>(QStringLiteral("btn_login"));
          for (auto _ : state) {
            login->employeeIdEntry()->setText(QString::fromLatin1(r.id));
            login->passwordEntry()->setText(QString::fromLatin1(r.typed));
            button->click();
          }
          if (quiet().errors == 0)
            state.SkipWithError("no refusal was shown");
          quiet().errors = 0;
        })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(20)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
  }
  return true;
}();

} // namespace
