// main: the login window and the event loop.
#include "main.h"
#include "pictures.h"
#include "style.h"

#include <sqlite3.h>

#include <QApplication>
#include <QWidget>

#include <exception>
#include <iostream>

int main(int argc, char **argv) {
  // SQLite's count of its memory in use takes one process-wide lock on every allocation, which
  // the export's readers, side by side on their own connections, would queue on. Nothing reads
  // the count. It must be set before the first connection.
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("Brenvik Account"));
  app.setDesktopFileName(QStringLiteral("org.brenvik.Account"));
  app.setStyleSheet(style::application());
  auto *root = new QWidget;
  // Closing the login window ends the program and closes every window opened from it.
  root->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(root, &QObject::destroyed, &app, &QCoreApplication::quit);
  try {
    pictures::initialise(argv[0]);
    new Login_System(root);
  } catch (const std::exception &e) {
    std::cerr << e.what() << '\n';
    delete root;
    return 1;
  }
  root->show();
  return app.exec();
}
