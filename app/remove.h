#pragma once

#include <QObject>

#include <optional>

class QLabel;
class QPushButton;
class QWidget;
class RecordGrid;

/// Empties the general ledger after one confirmation; the chart, the users and the store stay.
class removeClass : public QObject {
  Q_OBJECT
public:
  explicit removeClass(QWidget *window);

public slots:
  /// Every ledger line, latest date first, however many there are. True when the list was read
  /// whole (now, or before a Cancel that kept it).
  bool show();
  /// "Remove": after "Are you sure to remove?" and a backup copy (or the user's choice to go on
  /// without one), deletes every line the list shows, in one statement; lines posted since the
  /// list was read stay, and a box says how many. A list not read whole is read first; Remove
  /// refuses when that is cut short too.
  void remove();

private:
  QWidget *buildGrid();
  void setTabOrder();

  QWidget *window_;
  /// The largest line id of the last complete listing; nullopt when it listed nothing.
  std::optional<long long> listedUpTo_;
  /// Whether the grid holds a list read to its end; Remove deletes nothing until it does.
  bool listedWhole_ = false;
  QLabel *lbl_unread = nullptr;
  QPushButton *btn_remove = nullptr;
  RecordGrid *transactionTable = nullptr;
};
