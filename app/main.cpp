#include "main.h"

#include "account.h"
#include "backup.h"
#include "dashboard.h"
#include "db.h"
#include "dialogs.h"
#include "form.h"
#include "frame.h"
#include "login.h"
#include "op.h"
#include "password.h"
#include "pictures.h"
#include "style.h"

#include <SQLiteCpp/Database.h>

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <optional>
#include <string>

namespace {

/// Stores hash(typed) in place of the form `user` holds, which the login verified. A ledger that
/// cannot be written (read-only, locked) still lets the user in; the next login tries again.
void upgradeStoredForm(const login::User &user, const std::string &typed) {
  try {
    const std::string stored = password::hash(typed);
    db::write([&](SQLite::Database &conn) {
      login::upgradeStoredForm(conn, user.uid, *user.pass, stored);
    });
  } catch (const std::exception &) {
  }
}

QFrame *whitePanel(QWidget *parent) {
  auto *panel = new QFrame(parent);
  panel->setObjectName(QStringLiteral("panel"));
  panel->setStyleSheet(QStringLiteral(
      "#panel { background: white; border: 1px solid #b8c2cc; border-radius: 4px; }"));
  return panel;
}

} // namespace

Login_System::Login_System(QWidget *root) : QObject(root), root_(root) {
  root->setWindowTitle(QStringLiteral("Login System"));
  root->setFixedSize(1350, 700);
  root->move(0, 0);
  root->setAutoFillBackground(true);
  QPalette pal = root->palette();
  pal.setColor(QPalette::Window, QColor(0xe6, 0xe6, 0xe6));
  root->setPalette(pal);

  auto *layout = new QHBoxLayout(root);
  layout->setContentsMargins(150, 50, 150, 50);
  layout->setSpacing(40);
  layout->addWidget(buildPicture());
  auto *right = new QWidget(root);
  auto *rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->setSpacing(16);
  layout->addWidget(right, 1);
  rightLayout->addWidget(buildLoginPanel(right));
  rightLayout->addWidget(buildHintPanel(right));
  rightLayout->addStretch(1);

  // The stand-in hash of refused logins is made while the user types, so that the first refusal
  // costs what the later ones do. A failure here is met again, and reported, at the login.
  standIn_ = std::jthread([] {
    try {
      password::prepareRefusal();
    } catch (const std::exception &) {
    }
  });
  connect(btn_login, &QPushButton::clicked, this, &Login_System::login);
  connect(btn_admin, &QPushButton::clicked, this, &Login_System::login_admin);
  // Enter anywhere in this window, whichever control has the focus, is the employee login.
  for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
    auto *enter = new QShortcut(QKeySequence(key), root);
    enter->setContext(Qt::WindowShortcut);
    connect(enter, &QShortcut::activated, this, &Login_System::login);
  }
  employee_id->setFocus();
}

QWidget *Login_System::buildPicture() {
  auto *picture = new QLabel(root_);
  picture->setObjectName(QStringLiteral("lbl_picture"));
  picture->setPixmap(pictures::load(QStringLiteral("images/catlogin.jpg"), 400, 600));
  picture->setFixedSize(400, 600);
  return picture;
}

QWidget *Login_System::buildLoginPanel(QWidget *parent) {
  auto *panel = whitePanel(parent);
  auto *v = new QVBoxLayout(panel);
  v->setContentsMargins(40, 24, 40, 24);
  v->setSpacing(6);
  auto *heading = new QLabel(QStringLiteral("Login System"), panel);
  heading->setAlignment(Qt::AlignCenter);
  heading->setStyleSheet(QStringLiteral("font-size: %1pt; font-weight: bold; color: %2;")
                             .arg(style::kHeaderPt)
                             .arg(QLatin1String(style::kAccent)));
  v->addWidget(heading);
  v->addSpacing(10);

  employee_id = form::entry(QStringLiteral("employee_id"), panel);
  password = form::passwordEntry(QStringLiteral("password"), panel);
  for (QLineEdit *e : {employee_id, password})
    e->setMinimumHeight(30);
  v->addWidget(form::caption(QStringLiteral("Employee ID"), employee_id, panel));
  v->addWidget(employee_id);
  v->addSpacing(6);
  v->addWidget(form::caption(QStringLiteral("Password"), password, panel));
  v->addWidget(password);
  v->addSpacing(14);

  btn_login =
      form::button(QStringLiteral("btn_login"), QStringLiteral("Log In as Employee"), panel);
  btn_admin = form::button(QStringLiteral("btn_admin"), QStringLiteral("Admin"), panel);
  for (QPushButton *b : {btn_login, btn_admin}) {
    b->setMinimumHeight(34);
    // The focus shows as a gold border in place of the accent one, so nothing shifts.
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; font-weight: bold;"
                                    " border: 2px solid %1; border-radius: 3px; }"
                                    " QPushButton:focus { border-color: #f4c95d; }")
                         .arg(QLatin1String(style::kAccent)));
  }
  v->addWidget(btn_login);

  auto *orRow = new QHBoxLayout;
  for (int i = 0; i < 2; ++i) {
    auto *rule = new QFrame(panel);
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet(QStringLiteral("color: #b8c2cc;"));
    orRow->addWidget(rule, 1);
    if (i == 0) {
      auto *orLabel = new QLabel(QStringLiteral("OR"), panel);
      orLabel->setStyleSheet(QStringLiteral("color: #6b7785; font-weight: bold;"));
      orRow->addWidget(orLabel);
    }
  }
  v->addLayout(orRow);
  v->addWidget(btn_admin);
  return panel;
}

QWidget *Login_System::buildHintPanel(QWidget *parent) {
  auto *panel = whitePanel(parent);
  auto *v = new QVBoxLayout(panel);
  v->setContentsMargins(40, 12, 40, 12);
  for (const QString &line :
       {QStringLiteral("Employee Login: ID = 101"), QStringLiteral("Admin Login: ID = 100"),
        frame::kWebAddress, QStringLiteral("Support ") + frame::kSupportMail}) {
    auto *l = new QLabel(line, panel);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("color: #4d4d4d;"));
    v->addWidget(l);
  }
  return panel;
}

Login_System::Verdict Login_System::check() {
  const QString id = employee_id->text();
  const QString typed = password->text();
  if (id.isEmpty() || typed.isEmpty()) {
    dialogs::error(root_, QStringLiteral("All fields are required"));
    return Verdict::Refused;
  }
  Verdict verdict = Verdict::Refused;
  bool refused = false;
  // Hashing takes a noticeable moment, so it runs under the busy cursor too.
  if (!op::run(root_, [&] {
        const std::optional<login::User> user =
            db::read([&](SQLite::Database &conn) { return login::findUser(conn, db::utf8(id)); });
        // The verification runs after the read, outside its transaction.
        const password::Match match = login::verify(user, db::utf8(typed));
        if (match == password::Match::No) {
          refused = true;
          return;
        }
        // A plain password left by an earlier version, or an older hash, is replaced at once.
        if (match == password::Match::YesRehash)
          upgradeStoredForm(*user, db::utf8(typed));
        verdict = login::isAdmin(*user) ? Verdict::Admin : Verdict::Other;
      }))
    return Verdict::Refused;
  if (refused)
    dialogs::error(root_, QStringLiteral("Invalid USERNAME / PASSWORD"));
  return verdict;
}

void Login_System::login() {
  if (check() != Verdict::Refused)
    accountClass();
}

void Login_System::login_admin() {
  switch (check()) {
  case Verdict::Refused: return;
  case Verdict::Admin: dashboard(); return;
  case Verdict::Other: accountClass(); return;
  }
}

template <typename Screen> void Login_System::open() {
  employee_id->clear();
  password->clear();
  backup::dailyOrWarn(root_);
  op::openScreen<Screen>(root_);
}

void Login_System::dashboard() { open<IMS>(); }

void Login_System::accountClass() { open<::accountClass>(); }
