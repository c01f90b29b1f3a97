#include "style.h"

namespace style {

QString headerBar() { return QStringLiteral("#headerBar { background: %1; }").arg(kAccent); }
QString headerTitle() {
  return QStringLiteral("color: white; font-size: %1pt; font-weight: bold;").arg(kHeaderPt);
}
QString logoutButton() {
  return QStringLiteral("QPushButton { background: %1; color: white; font-weight: bold;"
                        " border: 2px solid %1; border-radius: 3px; padding: 4px 18px; }"
                        " QPushButton:hover { background: #a93226; border-color: #a93226; }"
                        " QPushButton:focus { border-color: white; }")
      .arg(kWarning);
}
QString clockLine() {
  return QStringLiteral("background: %1; color: %2; padding-left: 10px; font-weight: bold;")
      .arg(kAccentLight, kAccent);
}
QString footer() { return QStringLiteral("background: #4d4d4d; color: white; padding: 3px;"); }
QString titleBar() {
  return QStringLiteral("background: %1; color: white; font-size: %2pt; font-weight: bold;")
      .arg(kAccent)
      .arg(kTitlePt);
}
QString application() {
  // The focus shows as the accent border; the style's own focus rectangle around a button's
  // text is switched off. Drop-downs keep the style's own frame: a sheet border on them leaves
  // the style's arrow button with a bevel that overruns it.
  return QStringLiteral(
             "QPushButton { background: #f4f6f8; border: 1px solid #9aa7b4; border-radius: 3px;"
             " padding: 4px 10px; outline: none; }"
             " QPushButton:hover { background: %2; }"
             " QPushButton:focus { border: 2px solid %1; padding: 3px 9px; }"
             " QPushButton:disabled { color: #a0a0a0; background: #f0f0f0; border-color: #d0d0d0; }"
             " QLineEdit, QPlainTextEdit { border: 1px solid #9aa7b4; border-radius: 2px;"
             " padding: 2px 4px; background: white; }"
             " QLineEdit:focus, QPlainTextEdit:focus { border: 2px solid %1; padding: 1px 3px; }"
             " QLineEdit:read-only { background: #f3f3f3; }"
             " QGroupBox { border: 1px solid #b8c2cc; border-radius: 4px; margin-top: 12px; }"
             " QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 4px;"
             " font-weight: bold; color: %1; }"
             " QHeaderView { background: %2; border: none; }"
             " QHeaderView::section { background: %2; color: %1; font-weight: bold;"
             " border: none; border-right: 1px solid #c8d2dc; padding: 3px 4px; }"
             " QTableView { gridline-color: #dde3e9; selection-background-color: %1; }")
      .arg(kAccent, kAccentLight);
}

} // namespace style
