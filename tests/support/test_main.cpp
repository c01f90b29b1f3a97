// The main() of every test program: a QApplication on the offscreen platform (unless the
// environment names another) and the picture library started.
#include "pictures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <cstdlib>
#include <string>

namespace {

/// Fails a test that leaves a top-level window behind: every window a test opens is its own to
/// close, and one that outlives it would run its clock and answer its events into the next.
class NoWindowLeftBehind : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo &) override {
    // Windows closed by Logout are deleted on the next turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::string left;
    for (const QWidget *w : QApplication::topLevelWidgets())
      left += std::string("\n  ") + w->metaObject()->className() + " \"" +
              w->windowTitle().toStdString() + "\" " + w->objectName().toStdString();
    EXPECT_TRUE(left.empty()) << "top-level windows left behind:" << left;
  }
};

} // namespace

int main(int argc, char **argv) {
  // The build lists tests by running this program without the test environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  pictures::initialise(argv[0]);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new NoWindowLeftBehind);
  return RUN_ALL_TESTS();
}
