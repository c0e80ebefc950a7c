#include "engine/audio/direct_sound_mgr.h"
#include "engine/storage/file_mgr.h"

#include <algorithm>
#include <string>

namespace {

std::string& StartupSound() {
    static std::string name;
    return name;
}

GSoundStartup (*&SettingsReader())() {
    static GSoundStartup (*reader)() = nullptr;
    return reader;
}

// The program's start-up sound manager, before the game layer installs its own: the output is
// opened at the configured rate, the four sound types are entered, and a start-up sound, when
// one was named, plays once the file manager is there.
class GStartupSoundMgr : public GDirectSoundMgr {
public:
    GStartupSoundMgr() {
        for (int type : {kSoundSFX, kSoundAmbient, kSoundMusic, kSoundDialogue})
            typeSettings[type] = SoundTypeSettings();
        const GSoundStartup settings = SettingsReader() ? SettingsReader()() : GSoundStartup{};
        // The rate snaps to one the output offers; a voice limit below one would play nothing.
        SetDataRate(settings.dataRate);
        if (Open())
            SetMaxSounds(std::max(1, settings.maxSounds));
    }
    void Update() override {
        if (!mStarted && gFileMgr) {
            mStarted = true;
            if (!StartupSound().empty())
                PlaySound(kSoundSFX, StartupSound().c_str(), 100.0f, false, 0, nullptr);
        }
        GDirectSoundMgr::Update();
    }

private:
    bool mStarted = false;
};

} // namespace

void InstallSoundService(const char* startupSound, GSoundStartup (*readSettings)()) {
    StartupSound() = startupSound ? startupSound : "";
    SettingsReader() = readSettings;
    SetSoundMgrMaker(
        []() -> std::unique_ptr<GSoundMgr> { return std::make_unique<GStartupSoundMgr>(); });
}
