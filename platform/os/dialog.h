#pragma once
// Message boxes with the window system's styles and answers.
#include "platform/os/types.h"

#include <cstddef>
#include <string>

namespace plat {

enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_TYPEMASK = 0xF,
    MB_ICONHAND = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONASTERISK = 0x40,
    MB_ICONMASK = 0xF0,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
    MB_DEFMASK = 0xF00,
};

enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// Shows a modal box (texts in Windows-1252) and returns the button pressed.
int MessageBox(HWND owner, const char* text, const char* caption, unsigned type);

// The answer a box gives when nobody can press a button: the default button of its style.
int DefaultMessageBoxAnswer(unsigned type);

// The text with each line longer than `columns` characters (UTF-8) broken at its last space
// before the limit, or at the limit where a word is longer: a box that draws each line as it is
// would otherwise run past the screen's edge. Lines already short enough stay as they are.
std::string WrapMessageText(const std::string& textUtf8, std::size_t columns);

} // namespace plat
