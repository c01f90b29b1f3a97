#pragma once

#include <QString>

/// The program's one look: one accent colour for header and title bars, one font scale.
namespace style {

inline constexpr const char *kAccent = "#1f4e79"; // header and title bars
inline constexpr const char *kAccentLight = "#e8eef5";
inline constexpr const char *kGreen = "#1e7b34"; // small search and filter captions

QString headerBar();
QString headerTitle();
QString logoutButton();
QString clockLine();
QString footer();
QString titleBar();
/// The sheet applied to the whole application: buttons, entries, group boxes, grids.
QString application();

} // namespace style
