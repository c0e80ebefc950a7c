/*
 * Converts a box's texts to UTF-8 and hands them to the backend, whose result is the answer. Two
 * stateless helpers stand apart from that path: one works out a style's default button, the other
 * splits text at its newlines and wraps each line on its own.
 */
#include "platform/os/dialog.h"

#include "platform/os/backend.h"
#include "platform/os/codepage.h"
#include "platform/os/window.h"

namespace plat {

int DefaultMessageBoxAnswer(unsigned type) {
    // Rows follow the type bits, columns the default button; shorter styles repeat their last
    // button, so MB_YESNO with MB_DEFBUTTON3 (row 4, column 2) gives IDNO.
    static const int kButtons[6][3] = {{IDOK, IDOK, IDOK},           {IDOK, IDCANCEL, IDCANCEL},
                                       {IDABORT, IDRETRY, IDIGNORE}, {IDYES, IDNO, IDCANCEL},
                                       {IDYES, IDNO, IDNO},          {IDRETRY, IDCANCEL, IDCANCEL}};
    const unsigned kind = type & MB_TYPEMASK;
    const unsigned button = (type & MB_DEFMASK) >> 8;
    if (kind > 5 || button > 2)
        return IDOK;
    return kButtons[kind][button];
}

namespace {

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Appends one line of the text, broken into pieces of at most `columns` characters.
void WrapLine(const std::string& line, std::size_t columns, std::string& out) {
    std::size_t start = 0;
    while (start < line.size()) {
        // Find where `columns` characters from `start` end, and the last space before that.
        std::size_t end = start;
        std::size_t count = 0;
        std::size_t lastSpace = std::string::npos;
        while (end < line.size() && count < columns) {
            if (line[end] == ' ')
                lastSpace = end;
            ++end;
            // Continuation bytes go with their lead byte, so count is in characters and end never
            // stops inside one.
            while (end < line.size() && IsContinuationByte(line[end]))
                ++end;
            ++count;
        }
        if (end >= line.size()) {
            out.append(line, start, std::string::npos);
            return;
        }
        // A space just after the limit ends the piece as well as one before it.
        if (line[end] == ' ')
            lastSpace = end;
        std::size_t cut = end;
        std::size_t next = end;
        // With 5 columns, "ab cdef" reaches end 5, cuts at the space at 2 and resumes at 3. A
        // space at start is passed over, as cutting there would give an empty piece.
        if (lastSpace != std::string::npos && lastSpace > start) {
            cut = lastSpace;
            next = lastSpace + 1;
        }
        out.append(line, start, cut - start);
        out += '\n';
        start = next;
    }
}

} // namespace

std::string WrapMessageText(const std::string& textUtf8, std::size_t columns) {
    // Zero would divide by zero below and leave WrapLine unable to advance.
    if (columns == 0)
        return textUtf8;
    std::string out;
    out.reserve(textUtf8.size() + textUtf8.size() / columns + 1);
    std::size_t start = 0;
    while (true) {
        const std::size_t newline = textUtf8.find('\n', start);
        WrapLine(textUtf8.substr(start, newline - start), columns, out);
        if (newline == std::string::npos)
            return out;
        out += '\n';
        start = newline + 1;
    }
}

int MessageBox(HWND owner, const char* text, const char* caption, unsigned type) {
    return GetBackend().MessageBox(IsWindow(owner) ? owner : nullptr, AnsiToUtf8(text ? text : ""),
                                   AnsiToUtf8(caption ? caption : "Error"), type);
}

} // namespace plat
