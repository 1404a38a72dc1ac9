// Size and resolution of the primary screen, which tests may replace.
#pragma once

namespace vcl {

// Size of the primary screen in logical pixels, read anew at each call (0 when there is none).
int ScreenWidth();
int ScreenHeight();
// Logical dots per inch of the primary screen (96 when there is none).
int ScreenDpi();

// Tests replace the readings; a negative value restores the real screen's.
void SetScreenOverride(int width, int height, int dpi = -1);

} // namespace vcl
