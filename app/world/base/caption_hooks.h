#pragma once
// What the world asks of the captions on screen: a spoken line's caption in its speaker's
// colour, how long it stays, its end, the speaker's font loaded ahead of the line, and clearing
// every caption. The captions are the screens' own; the screens install their hooks at start-up.
// Without them there are no captions: nothing shows and every handle is 0.
#include <string>

class CaptionHooks {
public:
    virtual ~CaptionHooks() = default;
    // Whether captions can be shown. Asking makes the caption manager, which a load must find
    // in place before the save's objects are looked for.
    virtual bool HasCaptions();
    // The new caption's handle, 0 when none was shown.
    virtual int AddCaptionForNoun(const std::string& text, int noun);
    // The caption goes after that many milliseconds of game time.
    virtual void SetCaptionTimeout(int handle, int ms);
    virtual void RemoveCaption(int handle);
    virtual void PreloadFontForNoun(int noun);
    virtual void ClearCaptions();
};

// The installed hooks, or the quiet ones.
CaptionHooks& GetCaptionHooks();
// Null puts the quiet hooks back. The caller keeps ownership.
void InstallCaptionHooks(CaptionHooks* hooks);
