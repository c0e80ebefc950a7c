#include "app/ui/cursor_mgr.h"

#include "engine/core/report_mgr.h"
#include "engine/core/string_utils.h"
#include "engine/core/ventrix.h"
#include "engine/storage/config_file.h"
#include "engine/storage/file_handle.h"
#include "engine/storage/file_mgr.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"
#include "engine/storage/static_config.h"

#include <algorithm>
#include <cctype>

namespace {

// The whole of a file the current file manager finds; false when there is none.
bool ReadWholeFile(const std::string& name, std::string& text) {
    if (!gFileMgr)
        return false;
    GFileHandle file;
    gFileMgr->Open(file.Get(), name.c_str(), GFileMgr::kModeRead);
    if (file.Value() == 0)
        return false;
    GFileRegion region;
    gFileMgr->MapRegion(region.Get(), file.Value(), 0, -1);
    int32_t length = 0;
    const void* data = region.Value() ? gFileMgr->GetRegionData(region.Value(), &length) : nullptr;
    if (data == nullptr || length < 0)
        return false;
    text.assign(static_cast<const char*>(data), static_cast<std::size_t>(length));
    return true;
}

// The line (from 1) of the first "key =" line of the unnamed section, 0 when none.
int LineOfKey(std::string_view text, std::string_view key) {
    int line = 1;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view l = text.substr(start, end - start);
        while (!l.empty() && (l.front() == ' ' || l.front() == '\t'))
            l.remove_prefix(1);
        if (!l.empty() && l.front() == '[')
            return 0;
        if (l.size() > key.size() && StrEqualNoCase(std::string(l.substr(0, key.size())).c_str(),
                                                    std::string(key).c_str())) {
            const std::string_view rest = l.substr(key.size());
            const std::size_t eq = rest.find_first_not_of(" \t");
            if (eq != std::string_view::npos && rest[eq] == '=')
                return line;
        }
        start = end + 1;
        ++line;
    }
    return 0;
}

// "Center" (any case) or "x,y" read as every point of a description is; false for anything
// else.
bool ReadHotSpot(const ConfigFile& config, const AnimSequence* sequence, GPoint& out) {
    std::string trimmed = config.GetString("Hotspot", "");
    trimmed.erase(0, trimmed.find_first_not_of(" \t"));
    trimmed.erase(trimmed.find_last_not_of(" \t") + 1);
    if (trimmed.empty()) {
        out = GPoint();
        return true;
    }
    if (StrEqualNoCase(trimmed.c_str(), "Center")) {
        const GSize size = sequence != nullptr ? sequence->GetFrameSize(0) : GSize();
        out = GPoint(size.cx / 2, size.cy / 2);
        return true;
    }
    return config.FindPoint("Hotspot", out);
}

// Cursor images are keyed: the pointer shows only its shape.
void MakeTransparent(const AnimSequence* sequence) {
    Ventrix* engine = GetEngine();
    if (engine == nullptr || sequence == nullptr)
        return;
    if (const auto* strip = dynamic_cast<const StripSequence*>(sequence))
        engine->SetSpriteTransparent(strip->mStrip, true);
    else if (const auto* series = dynamic_cast<const SeriesSequence*>(sequence))
        for (std::uint32_t sprite : series->mSprites)
            engine->SetSpriteTransparent(sprite, true);
}

} // namespace

// No factory: the one manager lives as long as the application, and a load finds it again.
// Its looks are saved in the application's record (PersistLooks): saves made before they were
// saved hold no section of this class, which a binary load could not tell from one that does.
GRuntimeClass CursorMgr::sRuntimeClass("CursorMgr", 1, sizeof(CursorMgr), 200, nullptr, nullptr,
                                       nullptr, 0, nullptr);

bool CursorMgr::PersistLooks(GPersistState& s, CursorMgr* manager) {
    // Written as an owning list ("-autoDelete", "-count", the looks by index). A load takes no
    // hold on the looks it reads: they are the load's own, copied into the manager's and
    // dropped once everything is read, or freed with the rest of a load that fails.
    // "Global Fading" is read again after a load: the configuration may have changed since the
    // save.
    bool ok = manager == nullptr || PersistConfigCookie(s, "sAllowFading", manager->mFadingCookie);
    GPersistScope scope(s, "mCursorSpecs", GPersistScope::kGroup);
    int autoDelete = 1;
    ok = PersistInt(s, scope.Name("-autoDelete").c_str(), autoDelete, 1) && ok;
    std::uint32_t count = 0;
    if (s.IsSaving() && manager != nullptr)
        count = static_cast<std::uint32_t>(manager->mCursorSpecs.size());
    ok = PersistUInt(s, scope.Name("-count").c_str(), count, 0) && ok;
    s.CheckCount(count);
    std::vector<CursorSpec*> looks;
    for (std::uint32_t i = 0; i < count; ++i) {
        CursorSpec* look = s.IsSaving() ? manager->mCursorSpecs[i].get() : nullptr;
        ok = PersistWeakPointer(s, scope.Name(i).c_str(), look) && ok;
        looks.push_back(look);
    }
    if (!s.IsSaving()) {
        // Each by its serial too: a load that fails frees its looks and runs no after-read
        // step, and a later load must not take an address used again for a look of its own.
        if (manager != nullptr) {
            manager->mSavedLooks.clear();
            for (CursorSpec* look : looks)
                if (const GInstanceRecord* record =
                        look != nullptr ? CursorSpec::sRuntimeClass.FindInstance(look) : nullptr)
                    manager->mSavedLooks.emplace_back(look, record->mSerial);
        }
        // The step that drops the looks a load made hands them to the managers first.
        CursorSpec::DropLoadedLooksAfterRead(s);
    }
    return ok;
}

void CursorMgr::TakeSavedLooks() {
    const std::vector<std::pair<CursorSpec*, int>> saved = std::move(mSavedLooks);
    mSavedLooks.clear();
    for (const auto& [look, serial] : saved) {
        // A look whose save was damaged may have gone already, or never had a name.
        if (CursorSpec::sRuntimeClass.FindInstanceBySerial(serial) != look || look->mName.empty())
            continue;
        CursorSpec* mine = nullptr;
        for (const auto& kept : mCursorSpecs)
            if (StrEqualNoCase(kept->mName.c_str(), look->mName.c_str())) {
                mine = kept.get();
                break;
            }
        if (mine == nullptr) {
            auto made = std::make_unique<CursorSpec>(*look);
            made->mName = look->mName;
            mine = made.get();
            CursorSpec::Register(mine);
            mCursorSpecs.push_back(std::move(made));
        } else {
            // The copy's sequence is locked as the saved one was.
            *mine = *look;
        }
        MakeTransparent(mine->mSequence.get());
    }
}

CursorMgr::CursorMgr(StaticConfig* config) : mConfig(config) {
    if (GInstanceRecord* record = sRuntimeClass.AddInstance(this))
        record->mKind = kInstanceCore;
}

CursorMgr::~CursorMgr() {
    sRuntimeClass.RemoveInstance(this);
}

bool CursorMgr::GlobalFading() {
    if (mConfig == nullptr)
        return false;
    mConfig->SelectSectionUnlessCached(mFadingCookie, "Cursor");
    return mConfig->GetBoolCached(mFadingCookie, "Global Fading", false);
}

CursorSpec* CursorMgr::GetCursorSpec(const char* name, bool load) {
    const std::string wanted = name != nullptr && *name != '\0' ? name : kDefaultCursor;
    CursorSpec* found = nullptr;
    for (const auto& look : mCursorSpecs)
        if (StrEqualNoCase(look->mName.c_str(), wanted.c_str())) {
            found = look.get();
            break;
        }
    if (found == nullptr) {
        const std::string file = wanted + ".cur";
        std::string text;
        std::vector<std::string> problems;
        std::unique_ptr<CursorSpec> made =
            ReadWholeFile(file, text) ? ReadLook(wanted, text, file, GlobalFading(), problems)
                                      : BitmapLook(wanted, GlobalFading());
        if (made->mSequence != nullptr && text.empty() && gFileMgr &&
            gFileMgr->Exists(file.c_str()))
            problems.push_back(file + "(1): empty, the cursor drawn from its bitmap");
        for (const std::string& problem : problems)
            Report(kStreamSeriousError, 0, "%s\n", problem.c_str());
        found = made.get();
        CursorSpec::Register(found);
        mCursorSpecs.push_back(std::move(made));
    }
    if (load && found->mSequence != nullptr) {
        found->mSequence->Preload();
        MakeTransparent(found->mSequence.get());
    }
    return found;
}

std::unique_ptr<CursorSpec> CursorMgr::ReadLook(const std::string& name, std::string_view text,
                                                const std::string& file, bool globalFading,
                                                std::vector<std::string>& problems) {
    ConfigFile config(file.c_str());
    config.Scan(text);
    problems = config.GetProblems();
    config.SetSection("");
    auto look = std::make_unique<CursorSpec>();
    look->mName = name;
    // An empty file, or one cut short before its first key, is damage, though the defaults draw.
    const auto& sections = config.GetSections();
    if (std::all_of(sections.begin(), sections.end(),
                    [](const auto& section) { return section.second.empty(); }))
        problems.push_back(file + "(1): no key, the cursor takes its defaults (its own name's "
                                  "sprite, one frame, hot spot 0,0)");
    look->mSequence = AnimSequence::Create(config);
    const std::string hotSpot = config.GetString("Hotspot", "");
    if (!ReadHotSpot(config, look->mSequence.get(), look->mHotSpot)) {
        problems.push_back(file + "(" + std::to_string(LineOfKey(text, "Hotspot")) +
                           "): \"Hotspot\" is \"" + hotSpot +
                           "\", neither \"Center\" nor x,y; 0,0 used");
        look->mHotSpot = GPoint();
    }
    bool fading = globalFading;
    if (config.HasKey("Allow Fading") && !config.FindBool("Allow Fading", fading))
        problems.push_back(file + "(" + std::to_string(LineOfKey(text, "Allow Fading")) +
                           "): \"Allow Fading\" is not a truth value");
    look->mAllowFading = fading;
    return look;
}

std::unique_ptr<CursorSpec> CursorMgr::BitmapLook(const std::string& name, bool globalFading) {
    auto look = std::make_unique<CursorSpec>();
    look->mName = name;
    look->mAllowFading = globalFading;
    // Without its bitmap the cursor draws nothing (the engine's "default.bmp" in place of a missing
    // bitmap is for pictures the game cannot do without).
    GFileHandle file;
    if (gFileMgr)
        gFileMgr->Open(file.Get(), (name + ".bmp").c_str(), GFileMgr::kModeRead);
    if (file.Value() != 0)
        look->mSequence = std::make_unique<StripSequence>(name, 1, AnimSequence::kDefaultFrameRate);
    return look;
}
