// The main() of every test program: a QApplication on the offscreen platform (unless the
// environment names another) and the picture library started.
#include "pictures.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv) {
  // The build lists tests by running this program without the test environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  pictures::initialise(argv[0]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
