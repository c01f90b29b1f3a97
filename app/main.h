#pragma once

#include <QObject>

#include <thread>

class QLineEdit;
class QPushButton;
class QWidget;

/// The login window: the root window of the program, open for the whole run.
class Login_System : public QObject {
  Q_OBJECT
public:
  /// Builds the login form on `root`. Throws std::runtime_error when images/catlogin.jpg cannot
  /// be loaded.
  explicit Login_System(QWidget *root);

  QLineEdit *employeeIdEntry() const { return employee_id; }
  QLineEdit *passwordEntry() const { return password; }

public slots:
  /// "Log In as Employee" and Enter: the journal entry screen for every valid login.
  void login();
  /// "Admin": the dashboard for an Admin user, the journal entry screen for anyone else.
  void login_admin();
  /// Empties both fields, then opens the dashboard in a new child window.
  void dashboard();
  /// Empties both fields, then opens the journal entry screen in a new child window.
  void accountClass();

private:
  enum class Verdict { Refused, Admin, Other };
  /// The check both logins share; shows its own error box when it refuses.
  Verdict check();
  template <typename Screen> void open();

  QWidget *buildPicture();
  QWidget *buildLoginPanel(QWidget *parent);
  QWidget *buildHintPanel(QWidget *parent);

  QWidget *root_;
  QLineEdit *employee_id = nullptr;
  QLineEdit *password = nullptr;
  QPushButton *btn_login = nullptr;
  QPushButton *btn_admin = nullptr;
  std::jthread standIn_;
};
