#pragma once
// SDL scancodes to virtual-key codes (positions of a US layout, as the key bindings assume).

namespace plat::sdl {

// 0 when the key has no virtual-key code.
int ScancodeToVirtualKey(int scancode);
// Virtual-key codes the window system reports in their generic form (shift, control, alt).
int GenericVirtualKey(int virtualKey);
// Keys that carry the extended-key flag in a key message's lParam.
bool IsExtendedKey(int scancode);

} // namespace plat::sdl
