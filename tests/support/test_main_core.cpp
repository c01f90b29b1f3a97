// The main() of the tests of what lies beneath the screens: a QCoreApplication, no window system
// and no pictures, so that a test program built on it shows that the code it tests needs none.
#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
