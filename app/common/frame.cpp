#include "frame.h"

#include "clock.h"
#include "pictures.h"
#include "style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace frame {

namespace {
void whiteBackground(QWidget *w) {
  w->setAutoFillBackground(true);
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, Qt::white);
  w->setPalette(pal);
}
} // namespace

void applyPopup(QWidget *window) {
  window->setWindowTitle(kProductTitle);
  window->setFixedSize(1040, 500);
  window->move(220, 130);
  whiteBackground(window);
  window->setAttribute(Qt::WA_ShowWithoutActivating, false);
  // Take the focus as soon as the window is shown.
  QTimer::singleShot(0, window, [window] {
    window->activateWindow();
    window->raise();
    if (!window->focusWidget())
      window->setFocus(Qt::ActiveWindowFocusReason);
  });
}

void applyFullSize(QWidget *window, const QString &title) {
  window->setWindowTitle(title);
  window->setFixedSize(1350, 700);
  window->move(0, 0);
  whiteBackground(window);
}

QVBoxLayout *popupColumn(QWidget *window, int spacing) {
  auto *column = new QVBoxLayout(window);
  column->setContentsMargins(10, 6, 10, 16);
  column->setSpacing(spacing);
  return column;
}

QWidget *newChildWindow(QWidget *owner) {
  auto *w = new QWidget(owner, Qt::Window);
  w->setAttribute(Qt::WA_DeleteOnClose);
  return w;
}

QLabel *titleBar(const QString &text, QWidget *parent) {
  auto *l = new QLabel(text, parent);
  l->setObjectName(QStringLiteral("titleBar"));
  l->setAlignment(Qt::AlignCenter);
  l->setStyleSheet(style::titleBar());
  l->setFixedHeight(34);
  return l;
}

QLabel *greenCaption(const QString &text, QWidget *parent) {
  auto *l = new QLabel(text, parent);
  l->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(style::kGreen));
  return l;
}

QString clockText(ClockForm form, const QDateTime &when) {
  const QString date = when.toString(QStringLiteral("dd-MM-yyyy"));
  const QString time = when.toString(QStringLiteral("HH:mm:ss"));
  const QString lead = form == ClockForm::A
                           ? QStringLiteral("Welcome to Brenvik Account\tVersion 10\t\t Date: ")
                           : QStringLiteral("Welcome to Brenvik Account\t\t Date: ");
  return lead + date + QStringLiteral("\t\t Time: ") + time;
}

QString clockPlaceholder() {
  return QStringLiteral("Welcome to Brenvik Account\t\t Date: dd-mm-yyyy\t\t Time: hh:mm:ss");
}

FullSizeFrame::FullSizeFrame(QWidget *window, const QString &title, ClockForm form, Footer footer)
    : QObject(window), window_(window), form_(form) {
  applyFullSize(window, title);
  const QPixmap logo = pictures::loadNatural(QStringLiteral("images/brenvik.png"));

  auto *outer = new QVBoxLayout(window);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  auto *header = new QWidget(window);
  header->setObjectName(QStringLiteral("headerBar"));
  header->setAttribute(Qt::WA_StyledBackground);
  header->setStyleSheet(style::headerBar());
  auto *hl = new QHBoxLayout(header);
  hl->setContentsMargins(10, 4, 10, 4);
  auto *logoLabel = new QLabel(header);
  logoLabel->setObjectName(QStringLiteral("lbl_logo"));
  logoLabel->setPixmap(logo);
  auto *titleLabel = new QLabel(title, header);
  titleLabel->setObjectName(QStringLiteral("lbl_title"));
  titleLabel->setStyleSheet(style::headerTitle());
  logout_ = new QPushButton(QStringLiteral("Logout"), header);
  logout_->setObjectName(QStringLiteral("btn_logout"));
  logout_->setStyleSheet(style::logoutButton());
  logout_->setCursor(Qt::PointingHandCursor);
  hl->addWidget(logoLabel);
  hl->addSpacing(8);
  hl->addWidget(titleLabel);
  hl->addStretch(1);
  hl->addWidget(logout_);
  outer->addWidget(header);

  clock_ = new QLabel(clockPlaceholder(), window);
  clock_->setObjectName(QStringLiteral("lbl_clock"));
  clock_->setStyleSheet(style::clockLine());
  clock_->setFixedHeight(28);
  outer->addWidget(clock_);

  body_ = new QWidget(window);
  body_->setObjectName(QStringLiteral("body"));
  outer->addWidget(body_, 1);

  const QString footerText =
      footer == Footer::OneLine
          ? QStringLiteral("Brenvik Accounting System")
          : kWebAddress +
                QStringLiteral(" | Brenvik Account System\nFor any Technical Issue contact: ") +
                kSupportMail;
  auto *foot = new QLabel(footerText, window);
  foot->setObjectName(QStringLiteral("lbl_footer"));
  foot->setAlignment(Qt::AlignCenter);
  foot->setStyleSheet(style::footer());
  outer->addWidget(foot);

  connect(logout_, &QPushButton::clicked, this, &FullSizeFrame::logout);
}

void FullSizeFrame::update_date_time() {
  clock_->setText(clockText(form_, clock_::now()));
  QTimer::singleShot(200, this, &FullSizeFrame::update_date_time);
}

void FullSizeFrame::logout() { window_->deleteLater(); }

} // namespace frame
