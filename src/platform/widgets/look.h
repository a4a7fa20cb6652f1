// The look every window of the program shares, whatever the desktop's theme: the Fusion style
// with Alt reaching the menu bar, the button-face palette, the window font and the program's
// icon.
#pragma once

// clBtnFace as current Windows versions paint it: RGB 240, 240, 240.
inline constexpr int kButtonFaceGray = 240;

// Needs a QApplication.
void ApplyApplicationLook();
