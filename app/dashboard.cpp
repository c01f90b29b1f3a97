#include "dashboard.h"

#include "account.h"
#include "bankrecon.h"
#include "chartac.h"
#include "financereport.h"
#include "form.h"
#include "frame.h"
#include "ledger.h"
#include "op.h"
#include "pictures.h"
#include "remove.h"
#include "store.h"
#include "style.h"
#include "user.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>

IMS::IMS(QWidget *window)
    : QObject(window), window_(window),
      frame_(new frame::FullSizeFrame(window, QStringLiteral("Brenvik Accounting System"),
                                      frame::ClockForm::A, frame::Footer::OneLine)) {
  auto *layout = new QHBoxLayout(frame_->body());
  layout->setContentsMargins(0, 0, 20, 0);
  layout->setSpacing(20);
  layout->addWidget(buildMenu(frame_->body()));
  layout->addWidget(buildPictures(frame_->body()));
  update_date_time();
}

QWidget *IMS::buildMenu(QWidget *body) {
  auto *panel = new QFrame(body);
  panel->setObjectName(QStringLiteral("menuPanel"));
  panel->setFixedWidth(210);
  panel->setStyleSheet(
      QStringLiteral("#menuPanel { background: %1; border-right: 1px solid #b8c2cc; }")
          .arg(QLatin1String(style::kAccentLight)));
  auto *v = new QVBoxLayout(panel);
  v->setContentsMargins(5, 5, 5, 5);
  v->setSpacing(4);
  auto *picture = new QLabel(panel);
  picture->setObjectName(QStringLiteral("lbl_menu_picture"));
  picture->setPixmap(pictures::load(QStringLiteral("images/menu_im.png"), 200, 120));
  picture->setFixedSize(200, 120);
  v->addWidget(picture);
  auto *menu = new QLabel(QStringLiteral("Menu"), panel);
  menu->setObjectName(QStringLiteral("lbl_menu"));
  menu->setAlignment(Qt::AlignCenter);
  menu->setStyleSheet(style::titleBar() + QStringLiteral(" padding: 4px;"));
  v->addWidget(menu);

  struct Item {
    const char *name;
    const char *text;
    void (IMS::*slot)();
  };
  const Item items[] = {
      {"btn_store", "Store Info", &IMS::store},
      {"btn_user", "User", &IMS::user},
      {"btn_account", "Journal Entry", &IMS::account},
      {"btn_chartac", "Chart of Account", &IMS::chartac},
      {"btn_financereport", "Financial Statement", &IMS::financerepot},
      {"btn_bankrecon", "Bank Reconciliation", &IMS::bankrecon},
      {"btn_ledger", "Ledger Account", &IMS::ledger},
      {"btn_remove", "Remove All\nTransactions", &IMS::remove},
  };
  for (const Item &item : items) {
    QPushButton *b =
        form::button(QString::fromLatin1(item.name), QString::fromLatin1(item.text), panel);
    b->setMinimumHeight(std::strchr(item.text, '\n') ? 46 : 34);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setCursor(Qt::PointingHandCursor);
    connect(b, &QPushButton::clicked, this, item.slot);
    v->addWidget(b);
  }
  v->addStretch(1);
  return panel;
}

QWidget *IMS::buildPictures(QWidget *body) {
  auto *row = new QWidget(body);
  auto *h = new QHBoxLayout(row);
  h->setContentsMargins(0, 40, 0, 0);
  h->setSpacing(20);
  for (const char *file : {"images/cat.jpg", "images/kitten.jpg", "images/kitten2.jpg"}) {
    auto *l = new QLabel(row);
    l->setFrameStyle(QFrame::Panel | QFrame::Raised);
    l->setLineWidth(3);
    l->setPixmap(pictures::load(QString::fromLatin1(file), 300, 200));
    l->setFixedSize(300 + 6, 200 + 6);
    h->addWidget(l, 0, Qt::AlignTop);
  }
  h->addStretch(1);
  return row;
}

template <typename Screen> void IMS::open() {
  if (QWidget *window = op::openScreen<Screen>(window_))
    lastWindow_ = window;
}

void IMS::store() { open<storeClass>(); }
void IMS::user() { open<userClass>(); }
void IMS::account() { open<accountClass>(); }
void IMS::chartac() { open<chartacClass>(); }
void IMS::financerepot() { open<financereportClass>(); }
void IMS::bankrecon() { open<bankreconClass>(); }
void IMS::ledger() { open<ledgerClass>(); }
void IMS::remove() { open<removeClass>(); }
void IMS::update_date_time() { frame_->update_date_time(); }
void IMS::logout() { frame_->logout(); }
