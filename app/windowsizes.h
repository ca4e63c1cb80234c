// The sizes of the window's controls and of the grid they are laid out in,
// in pixels at a scale of 1: the classic window's, kept to the pixel, and
// the later rigs' window's, which grows with the model and the fonts.
// Private to the window's layout (mainwindow_layout.cpp, mainwindow_screen.cpp).
#pragma once

#include <QSize>

namespace windowsizes {

inline constexpr int StatusBarHeight = 19;
// The classic window: fields of 361 pixels, buttons of 75, a column of 41
// beside the memories; 532 by 208 pixels with four memory rows.
inline constexpr int ClassicFieldWidth = 361;
inline constexpr int ClassicButtonWidth = 75;
inline constexpr int ClassicBesideWidth = 41;
// The sending time's column beside the lengths ("· 12.3 s") in the later
// rigs' window; the classic window has no room for it.
inline constexpr int TimeWidth = 46;
// Rigs whose memories hold no more than this keep the classic field width.
inline constexpr int ClassicMemoryLength = 55;
// Each memory row is RowHeight pixels below the last; a field is a little
// lower than its row.
inline constexpr int RowHeight = 24;
inline constexpr int FieldHeight = 21;
// Under the memories: the setting groups' height and the space below them.
inline constexpr int UnderRowHeight = 69;
inline constexpr int SettingGroupHeight = 65;
// The group beside the memories reaches this far below the last row.
inline constexpr int BesideBelowRows = 25;
// A label of one line of text.
inline constexpr int LineHeight = 13;
// The top line: port, model, the address field and its label, the lamp.
inline constexpr QSize PortLabelSize(88, LineHeight);
inline constexpr QSize ModelLabelSize(78, LineHeight);
inline constexpr QSize AddressEditSize(25, FieldHeight);
inline constexpr int AddressLabelWidth = 62;
inline constexpr int LampSize = 10;
inline constexpr int TopLineIndent = 6;
// A memory row's caption ("M1:") and its length: their widths and indents;
// the sending time's text starts a little in, so that the length's text
// reaches its right edge.
inline constexpr int CaptionWidth = 32;
inline constexpr int CaptionIndent = 8;
inline constexpr int LengthWidth = 19;
inline constexpr int LengthIndent = 7;
// The heading over the lengths ("Len").
inline constexpr int LengthHeadingWidth = 18;
inline constexpr int TimeIndent = 3;
// The buttons under the store buttons, the second a pixel higher.
inline constexpr int StoreAllHeight = 24;
inline constexpr int StoreExitHeight = 25;
// Room beside a caption's text: a button's frame, a label's last pixels.
inline constexpr int ButtonTextMargin = 16;
inline constexpr int LabelTextMargin = 2;
// The grid's narrow columns: the gap before the buttons, the right border.
inline constexpr int GapWidth = 3;
inline constexpr int BorderWidth = 1;
// The progress panel of the status bar; the store results take the rest.
inline constexpr int ProgressPanelWidth = 200;

}  // namespace windowsizes
