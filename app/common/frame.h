#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace frame {

/// Texts the frame shows; the web address and support mail appear on the login window too.
inline const QString kProductTitle = QStringLiteral("Brenvik Account");
inline const QString kWebAddress = QStringLiteral("www.brenvik.example");
inline const QString kSupportMail = QStringLiteral("support@brenvik.example");

/// Size, place, title and background of the pop-up form: "Brenvik Account", 1040 x 500 at
/// 220,130, white; it takes the keyboard focus when shown.
void applyPopup(QWidget *window);

/// Size, place, title and background of the full-size form: 1350 x 700 at 0,0, white.
void applyFullSize(QWidget *window, const QString &title);

/// The column the regions of a pop-up form stand in, top to bottom, `spacing` apart: 10 px from
/// the sides, 6 from the top and 16 from the bottom, so the grid keeps a margin above the edge.
QVBoxLayout *popupColumn(QWidget *window, int spacing);

/// A new top-level window owned by `owner`: it closes with its owner and is deleted on close.
QWidget *newChildWindow(QWidget *owner);

/// A bold title bar across a pop-up window or a panel (e.g. "Chart of Account").
QLabel *titleBar(const QString &text, QWidget *parent);

/// A caption in the accent colour, for the small "Search Account | By Name" headings.
QLabel *greenCaption(const QString &text, QWidget *parent);

enum class ClockForm { A, B };
enum class Footer { OneLine, TwoLines };

/// The clock line text for `when`.
QString clockText(ClockForm form, const QDateTime &when);
/// The clock line before its first update.
QString clockPlaceholder();

/// The full-size screen frame on `window`: header bar (logo, title, Logout), clock line, body
/// and footer. It applies the full-size form first. Throws std::runtime_error when the logo
/// picture cannot be loaded.
class FullSizeFrame : public QObject {
  Q_OBJECT
public:
  FullSizeFrame(QWidget *window, const QString &title, ClockForm form, Footer footer);

  /// Where the screen puts its own panels, between the clock line and the footer.
  QWidget *body() const { return body_; }
  QPushButton *logoutButton() const { return logout_; }
  QLabel *clockLabel() const { return clock_; }

public slots:
  /// Writes the clock line from the current time and re-arms the 200 ms one-shot timer, which
  /// dies with the window.
  void update_date_time();
  /// Destroys the window, and with it every window it owns.
  void logout();

private:
  QWidget *window_;
  ClockForm form_;
  QWidget *body_ = nullptr;
  QPushButton *logout_ = nullptr;
  QLabel *clock_ = nullptr;
};

} // namespace frame
