#include "app/screens/insert_disc_screen.h"

std::string InsertDiscScreen::SpriteName(int disc) {
    return std::string(kSpritePrefix) + std::to_string(disc);
}

void InsertDiscScreen::Hide() {
    mShown = false;
}

void InsertDiscScreen::Show() {
    mShown = true;
}

void InsertDiscScreen::ShowPrompt(int disc, const char* description) {
    mDisc = disc;
    mDescription = description != nullptr ? description : "";
    mPromptSprite = SpriteName(disc);
    mWrongDisc = false;
}

void InsertDiscScreen::BeginPrompt() {
    mPrompting = true;
    Show();
}

void InsertDiscScreen::EndPrompt() {
    mPrompting = false;
    mWrongDisc = false;
    mPromptSprite.clear();
    Hide();
}

void InsertDiscScreen::SignalWrongDisc(bool on) {
    mWrongDisc = on;
}
