#include "recorder.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {
QWidget *windowOf(QWidget *w) { return w ? w->window() : nullptr; }
/// Whether the busy cursor is on; a box under it says "wait" while it asks to be read.
bool busy() {
  const bool on = QApplication::overrideCursor() != nullptr;
  if (on)
    ADD_FAILURE() << "a box came up under the busy cursor";
  return on;
}
} // namespace

DialogRecorder::DialogRecorder() : guard_(this) {}

DialogRecorder::~DialogRecorder() {
  for (const Box &b : boxes_)
    ADD_FAILURE() << "box not checked by the test: " << b.kind.toStdString() << " \""
                  << b.title.toStdString() << "\": " << b.text.toStdString();
  if (!confirms_.empty())
    ADD_FAILURE() << confirms_.size() << " scripted confirmation(s) never asked";
  if (!saves_.empty())
    ADD_FAILURE() << saves_.size() << " scripted save dialog(s) never shown";
}

std::vector<Box> DialogRecorder::take() {
  std::vector<Box> out;
  out.swap(boxes_);
  return out;
}

void DialogRecorder::expectOne(const QString &title, const QString &text) {
  const std::vector<Box> boxes = take();
  ASSERT_EQ(boxes.size(), 1u) << "expected one box \"" << title.toStdString()
                              << "\": " << text.toStdString()
                              << (boxes.empty() ? std::string(" but none was shown")
                                                : " but got " + std::to_string(boxes.size()) +
                                                      ", first: " + boxes[0].text.toStdString());
  EXPECT_EQ(boxes[0].title.toStdString(), title.toStdString());
  EXPECT_EQ(boxes[0].text.toStdString(), text.toStdString());
}

void DialogRecorder::expectNone() {
  const std::vector<Box> boxes = take();
  EXPECT_TRUE(boxes.empty()) << "unexpected box: " << boxes[0].title.toStdString() << ": "
                             << boxes[0].text.toStdString();
}

void DialogRecorder::error(QWidget *parent, const QString &text) {
  boxes_.push_back(
      {QStringLiteral("error"), windowOf(parent), dialogs::kErrorTitle, text, {}, busy()});
}

void DialogRecorder::info(QWidget *parent, const QString &title, const QString &text) {
  boxes_.push_back({QStringLiteral("info"), windowOf(parent), title, text, {}, busy()});
}

bool DialogRecorder::confirm(QWidget *parent, const QString &text) {
  boxes_.push_back(
      {QStringLiteral("confirm"), windowOf(parent), dialogs::kConfirmTitle, text, {}, busy()});
  if (confirms_.empty()) {
    ADD_FAILURE() << "unscripted confirmation: " << text.toStdString();
    return false;
  }
  const bool yes = confirms_.front();
  confirms_.pop_front();
  return yes;
}

QString DialogRecorder::saveFileName(QWidget *parent, const dialogs::SaveRequest &request) {
  boxes_.push_back({QStringLiteral("save"), windowOf(parent), request.title, {}, request, busy()});
  if (saves_.empty()) {
    ADD_FAILURE() << "unscripted save dialog: " << request.title.toStdString();
    return {};
  }
  QString path = saves_.front();
  saves_.pop_front();
  return path;
}
