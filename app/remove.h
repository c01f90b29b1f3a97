#pragma once

#include <QObject>

#include <optional>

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
  /// "Remove": after "Are you sure to remove?", deletes every line the list shows, in one
  /// statement; lines posted since the list was read stay.
  void remove();

private:
  QWidget *buildGrid();
  void setTabOrder();

  QWidget *window_;
  /// The largest line id of the last complete listing; nullopt when it listed nothing.
  std::optional<long long> listedUpTo_;
  QPushButton *btn_remove = nullptr;
  RecordGrid *transactionTable = nullptr;
};
