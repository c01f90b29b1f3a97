#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <string>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class RecordGrid;
class RecordTable;

/// The business's own details: lists the rows of storeinfo and changes the name, licence,
/// Majikan E number and address of an existing store. It never adds or deletes a store.
class storeClass : public QObject {
  Q_OBJECT
public:
  explicit storeClass(QWidget *window);

public slots:
  void show();
  void update();
  void clear();
  /// Lists the store whose Store ID equals the search entry as a number.
  void search();
  /// Copies a grid row (sid, name, licence, Majikan E number, address) into the form.
  void get_data(int row, const QStringList &texts);

private:
  /// What a row click put into one field: the stored value (nullopt for NULL) and the text the
  /// field showed for it. A field still showing that text is written back as stored.
  struct Loaded {
    std::optional<std::string> stored;
    QString shown;
  };
  enum Field { Name, License, MajikanE, Address, FieldCount };

  /// Lists every store in the grid; false after reporting a failure.
  bool loadAll();
  QString fieldText(Field f) const;

  QWidget *buildForm();
  QWidget *buildSearch();
  void setTabOrder();

  QWidget *window_;
  QLineEdit *var_store_id = nullptr;
  QLineEdit *var_name = nullptr;
  QLineEdit *var_license = nullptr;
  QLineEdit *var_majikan_e_no = nullptr;
  QPlainTextEdit *txt_store_address = nullptr;
  QPushButton *btn_update = nullptr;
  QPushButton *btn_clear = nullptr;
  QLineEdit *var_searchtxt = nullptr;
  QPushButton *btn_search = nullptr;
  RecordGrid *StoreTable = nullptr;
  std::array<Loaded, FieldCount> loaded_;
};
