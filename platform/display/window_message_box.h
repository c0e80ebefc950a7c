#pragma once
// A message box drawn into the picture its window shows and answered through the window's own
// keyboard and mouse. A window system's own box is a window of its own, which takes the keys
// only when something hands it the focus: on an X display without a window manager nothing
// does, and the keys go on to the game's window behind it. Drawn in the game's window, the box
// takes the keys that window takes, with a window manager or without one, and a replayed
// journal's input reaches it as it reaches the game.
#include <string>

namespace plat {

class DisplayHost;
struct WindowState;

// Shows the box over the window's picture until a button is chosen, and answers its id (IDOK,
// IDCANCEL, ...). Return and Space take the button with the focus (the default button of
// `type` first), Escape the one that cancels (Cancel, or OK when it stands alone; a box without
// either keeps Escape from closing it), Tab and the arrow keys move the focus, and a left click
// takes the button under it. A key answers when it is let go, so that its release does not
// reach the game after the box; the window's other input is dropped while the box is up, and
// what else comes stays queued. A quit asked for meanwhile ends the box with the cancelling
// (else the default) answer and stays asked. The picture comes back as it was, and the
// pointer's last place reaches the window again. 0 when the window shows no picture to draw in.
int ShowWindowMessageBox(DisplayHost& host, WindowState& owner, const std::string& textUtf8,
                         const std::string& captionUtf8, unsigned type);

} // namespace plat
