#pragma once

#include "bench_support.h"
#include "db.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <memory>
#include <stdexcept>
#include <string>

namespace bench {

/// A top-level window for one screen, shown on the offscreen platform as the dashboard shows
/// it; destroyed with the holder.
class ScreenWindow {
public:
  ScreenWindow() : w_(std::make_unique<QWidget>()) {}
  QWidget *get() const { return w_.get(); }
  /// Shows the window and lets it paint once, as a user would see it.
  void showAndPaint() {
    w_->show();
    QApplication::processEvents();
  }

private:
  std::unique_ptr<QWidget> w_;
};

template <typename T> T *child(QWidget *root, const char *name) {
  T *w = root->findChild<T *>(QString::fromLatin1(name));
  if (!w)
    throw std::runtime_error(std::string("no widget named ") + name);
  return w;
}

inline void type(QWidget *root, const char *entry, const QString &text) {
  child<QLineEdit>(root, entry)->setText(text);
}
inline void choose(QWidget *root, const char *dropDown, const QString &choice) {
  auto *box = child<QComboBox>(root, dropDown);
  const int i = box->findText(choice);
  if (i < 0)
    throw std::runtime_error("no choice " + choice.toStdString());
  box->setCurrentIndex(i);
}
inline void click(QWidget *root, const char *button) { child<QPushButton>(root, button)->click(); }

/// The highest line id of the ledger in the working directory (0 for none).
inline long long maxLineId() {
  SQLite::Database conn("brenvik.db", SQLite::OPEN_READONLY);
  return conn.execAndGet("SELECT coalesce(max(id), 0) FROM gl_tran").getInt64();
}

/// The number of lines of the ledger in the working directory.
inline long long lineCount() {
  SQLite::Database conn("brenvik.db", SQLite::OPEN_READONLY);
  return conn.execAndGet("SELECT count(*) FROM gl_tran").getInt64();
}

/// Removes the lines a benchmark posted (every id above `above`), untimed, as the program's own
/// next write would: on the connection db::write keeps, so that the next posting finds it as a
/// user's next Save does. (Another program's write would have the next operation open the file
/// afresh.)
inline void removeLinesAbove(long long above) {
  db::write([&](SQLite::Database &conn) {
    SQLite::Statement q(conn, "DELETE FROM gl_tran WHERE id > ?");
    q.bind(1, static_cast<std::int64_t>(above));
    q.exec();
  });
}

/// Times `post` once per iteration; what it posted is removed between iterations, untimed.
template <typename Post> void timePostings(benchmark::State &state, Post post) {
  const long long before = maxLineId();
  for (auto _ : state) {
    post();
    state.PauseTiming();
    removeLinesAbove(before);
    state.ResumeTiming();
  }
}

} // namespace bench
