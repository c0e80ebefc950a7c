#include "platform/os/key_of_char.h"

#include "platform/os/backend.h"

#include <array>
#include <cstddef>
#include <cstring>

namespace plat {

short UsLayoutKeyOfCharacter(char c) {
    if (c >= 'a' && c <= 'z')
        return static_cast<short>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z')
        return static_cast<short>(0x100 | c);
    if (c >= '0' && c <= '9')
        return c;
    // Unshifted and shifted symbols, each with the key that types it.
    static const struct {
        char plain;
        char shifted;
        short key;
    } kSymbols[] = {{';', ':', 0xBA},  {'=', '+', 0xBB}, {',', '<', 0xBC}, {'-', '_', 0xBD},
                    {'.', '>', 0xBE},  {'/', '?', 0xBF}, {'`', '~', 0xC0}, {'[', '{', 0xDB},
                    {'\\', '|', 0xDC}, {']', '}', 0xDD}, {'\'', '"', 0xDE}};
    for (const auto& s : kSymbols) {
        if (c == s.plain)
            return s.key;
        if (c == s.shifted)
            return static_cast<short>(0x100 | s.key);
    }
    static const char kShiftedDigits[] = ")!@#$%^&*(";
    if (c != '\0')
        if (const char* at = std::strchr(kShiftedDigits, c))
            return static_cast<short>(0x100 | ('0' + (at - kShiftedDigits)));
    switch (c) {
    case ' ':
        return 0x20;
    case '\t':
        return 0x09;
    case '\r':
    case '\n':
        return 0x0D;
    case '\b':
        return 0x08;
    case 27:
        return 0x1B;
    default:
        return -1;
    }
}

int UsLayoutCharacterOfKey(int virtualKey) {
    if (virtualKey <= 0 || virtualKey > 0xFF)
        return 0;
    // The character whose key this is without Shift; letters answer in upper case. Every key
    // an edit box does not handle asks this, so the answers are found once, the first
    // character of a key winning as it would in a search.
    static const std::array<int, 0x100> kCharacters = [] {
        std::array<int, 0x100> characters{};
        for (int c = 127; c >= 1; --c) {
            if (c == '\n')
                continue; // Enter's character is the carriage return
            const short key = UsLayoutKeyOfCharacter(static_cast<char>(c));
            if (key > 0 && key <= 0xFF)
                characters[static_cast<std::size_t>(key)] =
                    c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
        }
        return characters;
    }();
    return kCharacters[static_cast<std::size_t>(virtualKey)];
}

unsigned MapVirtualKey(unsigned code, unsigned mapType) {
    if (mapType != MAPVK_VK_TO_CHAR)
        return 0;
    return static_cast<unsigned>(GetBackend().CharacterOfKey(static_cast<int>(code)));
}

unsigned GetCaretBlinkTime() {
    return GetBackend().CaretBlinkTime();
}

short VkKeyScan(char character) {
    return GetBackend().KeyOfCharacter(character);
}

} // namespace plat
