#pragma once
// Clipboard text for the game's edit boxes (cut, copy and paste).

#include <string>

class GClipboard {
public:
    GClipboard() = default;
    ~GClipboard() { Close(); }
    GClipboard(const GClipboard&) = delete;
    GClipboard& operator=(const GClipboard&) = delete;

    // A null window means the engine's main window.
    bool Open(void* window = nullptr);
    void Close();
    // The text on the clipboard, never read past the end of its block; "" when none.
    std::string GetText();
    // length -1: the whole text. A null text only empties the clipboard. The clipboard must
    // be open.
    bool SetText(const char* text, int length = -1);
    bool AppendText(const char* text);
    bool Empty();

    bool m_IsOpen = false;
};
