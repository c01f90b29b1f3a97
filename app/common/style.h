#pragma once

#include <QString>

/// The program's one look: one accent colour for header and title bars, one font scale.
namespace style {

inline constexpr const char *kAccent = "#1f4e79"; // header and title bars
inline constexpr const char *kAccentLight = "#e8eef5";
inline constexpr const char *kGreen = "#1e7b34"; // small search and filter captions
inline constexpr const char *kWarning = "#c0392b";

// The font scale, in points, over the application's own body font.
inline constexpr int kEmphasisPt = 12; // balance caption, warning line
inline constexpr int kTitlePt = 13;    // title bars
inline constexpr int kHeaderPt = 22;   // header bar title, login heading

QString headerBar();
QString headerTitle();
QString logoutButton();
QString clockLine();
QString footer();
QString titleBar();
/// The sheet applied to the whole application: buttons, entries, group boxes, grids.
QString application();

} // namespace style
