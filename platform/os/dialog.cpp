#include "platform/os/dialog.h"

#include "platform/os/backend.h"
#include "platform/os/codepage.h"
#include "platform/os/window.h"

namespace plat {

int DefaultMessageBoxAnswer(unsigned type) {
    static const int kButtons[6][3] = {{IDOK, IDOK, IDOK},           {IDOK, IDCANCEL, IDCANCEL},
                                       {IDABORT, IDRETRY, IDIGNORE}, {IDYES, IDNO, IDCANCEL},
                                       {IDYES, IDNO, IDNO},          {IDRETRY, IDCANCEL, IDCANCEL}};
    const unsigned kind = type & MB_TYPEMASK;
    const unsigned button = (type & MB_DEFMASK) >> 8;
    if (kind > 5 || button > 2)
        return IDOK;
    return kButtons[kind][button];
}

int MessageBox(HWND owner, const char* text, const char* caption, unsigned type) {
    return GetBackend().MessageBox(IsWindow(owner) ? owner : nullptr, AnsiToUtf8(text ? text : ""),
                                   AnsiToUtf8(caption ? caption : "Error"), type);
}

} // namespace plat
