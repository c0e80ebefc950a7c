#pragma once
// The key that types a character on the keyboard in use: the virtual-key code in the low byte
// and the modifiers it needs in the high byte (1 Shift); -1 when no key types it.

namespace plat {

short VkKeyScan(char character);
// The US layout's answer, the headless backend's keyboard.
short UsLayoutKeyOfCharacter(char character);

// MapVirtualKey's translation kinds; only the key-to-character one is answered.
enum : unsigned { MAPVK_VK_TO_CHAR = 2 };
// The unshifted character of a virtual key (letters in upper case), 0 when it types none or
// for another kind of translation.
unsigned MapVirtualKey(unsigned code, unsigned mapType);
// The US layout's answer, the headless backend's keyboard.
int UsLayoutCharacterOfKey(int virtualKey);

// The caret's blink half-period in ms; INFINITE (0xFFFFFFFF) when the caret does not blink.
unsigned GetCaretBlinkTime();

} // namespace plat
