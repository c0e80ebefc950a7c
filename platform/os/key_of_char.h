#pragma once
// The key that types a character on the keyboard in use: the virtual-key code in the low byte
// and the modifiers it needs in the high byte (1 Shift); -1 when no key types it.

namespace plat {

short VkKeyScan(char character);
// The US layout's answer, the headless backend's keyboard.
short UsLayoutKeyOfCharacter(char character);

} // namespace plat
