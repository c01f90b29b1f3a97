#include "recorder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPrinter>

namespace {
QWidget *windowOf(QWidget *w) { return w ? w->window() : nullptr; }

/// Says "go on" until the work has reported `cancelAt` steps.
class ScriptedProgress final : public dialogs::Progress {
public:
  explicit ScriptedProgress(std::int64_t cancelAt) : cancelAt_(cancelAt) {}
  bool step(std::int64_t done, const QString &) override { return done < cancelAt_; }

private:
  std::int64_t cancelAt_;
};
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
  if (!opens_.empty())
    ADD_FAILURE() << opens_.size() << " scripted open-file dialog(s) never shown";
  if (!cancels_.empty())
    ADD_FAILURE() << cancels_.size() << " scripted progress cancel(s) never reached";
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
  for (const auto &[prefix, yes] : standing_)
    if (text.startsWith(prefix))
      return yes;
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

QString DialogRecorder::openFileName(QWidget *parent, const dialogs::OpenRequest &request) {
  boxes_.push_back({QStringLiteral("open"),
                    windowOf(parent),
                    request.title,
                    request.filters.join(QStringLiteral(";;")),
                    {},
                    busy()});
  if (opens_.empty()) {
    ADD_FAILURE() << "unscripted open-file dialog: " << request.title.toStdString();
    return {};
  }
  QString path = opens_.front();
  opens_.pop_front();
  return path;
}

std::unique_ptr<dialogs::Progress> DialogRecorder::progress(QWidget *parent, const QString &label,
                                                            std::int64_t total) {
  if (cancels_.empty())
    return dialogs::Dialogs::progress(parent, label, total);
  // A progress dialog comes up during busy work by its nature; the real one puts the arrow back.
  boxes_.push_back({QStringLiteral("progress"), windowOf(parent), {}, label, {}, false});
  const std::int64_t at = cancels_.front();
  cancels_.pop_front();
  return std::make_unique<ScriptedProgress>(at);
}

void DialogRecorder::printPreview(QWidget *parent, const QString &title, const QPageLayout &layout,
                                  const std::function<void(QPrinter &)> &paint) {
  boxes_.push_back({QStringLiteral("print"), windowOf(parent), title, {}, {}, busy()});
  if (printers_.empty()) {
    ADD_FAILURE() << "unscripted print preview: " << title.toStdString();
    return;
  }
  QPrinter *printer = printers_.front();
  printers_.pop_front();
  printer->setPageLayout(layout);
  paint(*printer);
}
