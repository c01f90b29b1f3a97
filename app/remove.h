#pragma once

#include <QObject>

class QPushButton;
class QWidget;
class RecordGrid;

/// Empties the general ledger after one confirmation; the chart, the users and the store stay.
class removeClass : public QObject {
  Q_OBJECT
public:
  explicit removeClass(QWidget *window);

public slots:
  /// Every ledger line, latest date first, however many there are.
  void show();
  /// "Remove": after "Are you sure to remove?", deletes every line at once.
  void remove();

private:
  void buildGrid();

  QWidget *window_;
  QPushButton *btn_remove_ = nullptr;
  RecordGrid *transactionTable_ = nullptr;
};
