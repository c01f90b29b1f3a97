#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class QPushButton;

namespace frame {
class FullSizeFrame;
}

/// The administrator dashboard: the menu from which every screen opens in a window of its own.
class IMS : public QObject {
  Q_OBJECT
public:
  /// Throws std::runtime_error when one of its pictures cannot be loaded.
  explicit IMS(QWidget *window);

  /// The window opened by the last menu press (forgotten at the next one).
  QWidget *lastWindow() const { return lastWindow_; }

public slots:
  void store();
  void user();
  void account();
  void chartac();
  void financerepot();
  void bankrecon();
  void ledger();
  void remove();
  void update_date_time();
  void logout();

private:
  template <typename Screen> void open();
  QWidget *buildMenu(QWidget *body);
  QWidget *buildPictures(QWidget *body);

  QWidget *window_;
  frame::FullSizeFrame *frame_;
  QPointer<QWidget> lastWindow_;
};
