// Reading "rc_layout.txt" into the bars' shared record.
#include "app/screens/rc_bar_layout.h"

#include "app/screens/rc_bar_game.h"
#include "app/ui/layer.h"
#include "engine/core/report_mgr.h"
#include "engine/core/ventrix.h"
#include "engine/display/font.h"
#include "engine/display/font_mgr.h"
#include "engine/storage/config_file.h"
#include "engine/storage/persist_state.h"

#include <cstdio>

namespace {
// The stem serves three times: with ".txt" added it is the file that Read opens, it is the second
// argument given to ConfigFile, and it names the layout in both error reports.
constexpr const char* kBaseName = "rc_layout";
// Used when "statusFont" is missing or empty, so the font manager is not asked for a font with an
// empty name.
constexpr const char* kDefaultFont = "f_arial_t12";

// The sprite of the key's name, not loaded yet; a missing key names the empty sprite.
std::uint32_t Sprite(const ConfigFile& file, const std::string& key) {
    Ventrix* engine = GetEngine();
    // Without an engine the id is 0, so a layout can still be read for its places and sizes.
    if (engine == nullptr)
        return 0;
    return engine->LoadSprite(file.GetString(key, "").c_str(), false, 0);
}

// For pictures a button may do without. A missing or empty name gives 0 and the engine is not
// asked, while Sprite passes even an empty name on. ReadGroup uses this for the disabled and hover
// looks.
std::uint32_t OptionalSprite(const ConfigFile& file, const std::string& key) {
    const std::string name = file.GetString(key, "");
    Ventrix* engine = GetEngine();
    return name.empty() || engine == nullptr ? 0 : engine->LoadSprite(name.c_str(), false, 0);
}

// Places and sizes are screen pixels: a value far off any screen is a damaged file, and added
// to a bar's corner it would overflow. It is brought into a screen-sized range and named.
constexpr int kFarthest = 32767;

// Both ends are allowed, so 32767 passes and 40000 becomes 32767; -50000 becomes -32767. Two
// bounded values add up to at most 65534 either way, which an int holds. The key serves the report
// and has no effect on the result.
int Bounded(int value, const std::string& key) {
    if (value >= -kFarthest && value <= kFarthest)
        return value;
    Report(kStreamSeriousError, 0, "%s.txt: '%s' is off any screen (%d); %d is used.\n", kBaseName,
           key.c_str(), value, value < 0 ? -kFarthest : kFarthest);
    return value < 0 ? -kFarthest : kFarthest;
}

// A missing key gives 0,0, which is in range and so passes without a report. The two coordinates
// are bounded separately: if both are far off, the same key is reported twice and both are
// replaced.
GPoint Point(const ConfigFile& file, const std::string& key) {
    const GPoint p = file.GetPoint(key, GPoint(0, 0));
    return GPoint(Bounded(p.x, key), Bounded(p.y, key));
}

GSize Size(const ConfigFile& file, const std::string& key) {
    const GSize s = file.GetSize(key, GSize(0, 0));
    return GSize(Bounded(s.cx, key), Bounded(s.cy, key));
}

// The file gives a corner and a size, the record keeps edges: a place of 10,20 with a size of 100
// by 30 becomes 10,20-110,50. Both parts are bounded before the addition, so the right and bottom
// edges cannot overflow.
GRect Rect(const ConfigFile& file, const char* pos, const char* size) {
    const GPoint p = Point(file, pos);
    const GSize s = Size(file, size);
    return GRect(p.x, p.y, p.x + s.cx, p.y + s.cy);
}

// Fills a group from keys made of a button's name and a fixed ending. "hint" stands at index 3 of
// the right-click names, so entry 3 takes hintSpriteUp, hintSpriteDown, hintSpriteDis,
// hintSpriteHov and hintPos, and gets the code 3, which is kHint. N is taken from the group and
// the names alike, so lists of different lengths do not compile.
template <std::size_t N>
void ReadGroup(const ConfigFile& file, RCButtonGroup<N>& group, const char* const (&names)[N]) {
    ButtonResSpec blank;
    blank.mOrigin = GPoint(0, GetScreenRect().bottom);
    for (std::size_t i = 0; i < N; ++i) {
        const std::string name = names[i];
        ButtonResSpec look = blank;
        look.mUp = Sprite(file, name + "SpriteUp");
        look.mDown = Sprite(file, name + "SpriteDown");
        look.mDisabled = OptionalSprite(file, name + "SpriteDis");
        look.mHover = OptionalSprite(file, name + "SpriteHov");
        look.mOrigin = Point(file, name + "Pos");
        look.mNotifyCode = static_cast<int>(i);
        // The whole entry is replaced, so nothing of an earlier look stays in the group.
        group[i] = look;
    }
}

// ---- the dump ----
std::string SpriteName(std::uint32_t sprite) {
    // A dash means no sprite at all; an empty pair of quotes below means there is an id but no
    // name could be had for it.
    if (sprite == 0)
        return "-";
    char name[128] = {};
    Ventrix* engine = GetEngine();
    if (engine == nullptr || engine->GetSpriteName(sprite, name, sizeof name) <= 0)
        return "\"\"";
    return std::string("\"") + name + "\"";
}

// The three Text forms differ on purpose in a dump: a point reads "120,40", a size "120x40" and a
// rectangle by its corners, "10,20-110,50". A box size that is kept as a GPoint therefore prints
// with a comma.
std::string Text(GPoint p) {
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

std::string Text(GSize s) {
    return std::to_string(s.cx) + "x" + std::to_string(s.cy);
}

std::string Text(const GRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

// The number printed is the code stored in the entry, while the name comes from the index, so a
// code that has drifted from its place in the list shows up in the text.
template <std::size_t N>
void DumpGroup(std::string& out, const char* title, const RCButtonGroup<N>& group,
               const char* const (&names)[N]) {
    out += std::string("group ") + title + "\n";
    for (std::size_t i = 0; i < N; ++i) {
        const ButtonResSpec& b = group[i];
        out += "  " + std::to_string(b.mNotifyCode) + " " + names[i] + " at " + Text(b.mOrigin) +
               " up " + SpriteName(b.mUp) + " down " + SpriteName(b.mDown) + " dis " +
               SpriteName(b.mDisabled) + " hov " + SpriteName(b.mHover) + "\n";
    }
}
} // namespace

// The order must match the RCButton enum, because ReadGroup turns the index into the button's
// notify code. Moving a name without its enumerator would make a button send another button's
// code. The names are also the beginnings of the file's keys, so changing one changes which keys
// are read.
const char* const RCBarData::kRCButtonNames[11] = {"closed", "open",    "invExit", "hint",
                                                   "radio",  "camera",  "cine",    "cineoff",
                                                   "help",   "options", "exit"};
const char* const RCBarData::kOptButtonNames[4] = {"optSave", "optRestore", "optAdvanced",
                                                   "optQuit"};
// The same order as the first four entries of kSliders in ReadFrom: global, effects, dialogue,
// music.
const char* const RCBarData::kSoundButtonNames[4] = {"soundOptGlobal", "soundOptSfx",
                                                     "soundOptDialogue", "soundOptMusic"};
const char* const RCBarData::kAdvButtonNames[3] = {"advOptSound", "advOptGraphics", "advOptGame"};
const char* const RCBarData::kGraphicsButtonNames[4] = {"graphOptDriver", "graphOptResolution",
                                                        "graphOptIncremental", "graphOptAdvanced"};
const char* const RCBarData::kGameButtonNames[3] = {"gameOptGlide", "gameOptCaptions",
                                                    "gameOptControls"};
// These five have buttons; the LOD sprites and text place are read in ReadFrom as single fields
// and have no entry in this group.
const char* const RCBarData::kAdvGraphButtonNames[5] = {
    "advGraphOptQual", "advGraphOptLighting", "advGraphOptMipMap", "advGraphOptInterpolation",
    "advGraphOptFiltering"};

namespace {
// Takes the LoadPath constructor so that making the object does not read the file. PersistMembers
// reads it afterwards; the default constructor here would read it twice for one load.
void* MakeRCBarData() {
    return new RCBarData(RCBarData::LoadPath{});
}
} // namespace

// Joins the pieces of a load: MakeRCBarData builds an empty record and PersistMembers then fills
// it from the layout file. The constructors and the destructor use the same object to keep count
// of the living records.
GRuntimeClass RCBarData::sRuntimeClass("RCBarData", 2, sizeof(RCBarData),
                                       GRuntimeClass::kDefaultOrder, &MakeRCBarData,
                                       &RCBarData::PersistMembers, nullptr, 0, nullptr,
                                       &DeleteInstance<RCBarData>);

// Registers first, then reads. The engine and the font manager should be up by now, as without
// them the sprite ids stay 0 and the font stays null.
RCBarData::RCBarData() {
    sRuntimeClass.AddInstance(this);
    Read();
}

RCBarData::RCBarData(LoadPath) {
    sRuntimeClass.AddInstance(this);
}

// Goes through the LoadPath constructor so that the copy is registered as an instance of its own;
// the destructor removes every record, so one that was not added would upset the balance. The
// assignment then copies the fields and leaves the registration alone.
RCBarData::RCBarData(const RCBarData& other) : RCBarData(LoadPath{}) {
    *this = other;
}

RCBarData::~RCBarData() {
    sRuntimeClass.RemoveInstance(this);
}

// The object must be an RCBarData, since the cast is unchecked. The result is true in both
// directions, even when the layout file could not be read, so a missing layout does not make the
// load fail here.
bool RCBarData::PersistMembers(void* object, GPersistState& state, int) {
    if (!state.IsSaving())
        static_cast<RCBarData*>(object)->Read();
    return true;
}

// Each call reads the file again and makes a separate record. To share one, copy the holder
// instead of calling this twice.
RCBarDataHolder ReadRCBarLayout() {
    return RCBarDataHolder(new RCBarData);
}

// Assigns a fresh empty record over this one; the temporary registers and removes itself, and this
// object stays registered. It has to be the LoadPath form: the default constructor calls Read,
// which calls Zero, and would never come to an end.
void RCBarData::Zero() {
    *this = RCBarData(LoadPath{});
}

void RCBarData::Read() {
    Zero();
    ConfigFile file((std::string(kBaseName) + ".txt").c_str(), kBaseName);
    // The game goes on without the file (empty bars): the fatal stream would end it.
    if (!file.Parse(true))
        Report(kStreamSeriousError, 0,
               "Unable to find/load/read right click bar layout file '%s'.\n", kBaseName);
    // Runs after a failed parse too, because some fields do not depend on the file: the bounds,
    // the buttons' codes, the width of the box side and the two cinematic texts are still set.
    ReadFrom(file);
}

// Expects a file that has already been parsed. It clears the record itself, so it can be called
// directly on one that is in use without leaving old values behind.
void RCBarData::ReadFrom(ConfigFile& file) {
    Zero();
    // The layout's keys stand in the unnamed section. The choice stays set on the caller's file
    // after the return.
    file.SetSection("");
    const GRect screen = GetScreenRect();
    // Two pixels are kept free at every edge: a screen of 0,0-640,480 gives 2,2-638,478.
    mBounds = GRect(screen.left + 2, screen.top + 2, screen.right - 2, screen.bottom - 2);
    mBackSprite = Sprite(file, "backSprite");
    mCamBackSprite = Sprite(file, "camBackSprite");
    mCamLinkSprite = Sprite(file, "camLinkSprite");
    {
        const std::string font = file.GetString("statusFont", "");
        FontMgr* fonts = GetFontMgr();
        // The record keeps a plain pointer and its destructor does not delete the font. Copies of
        // the record point to the same one.
        mStatusFont =
            fonts != nullptr ? fonts->GetFont(font.empty() ? kDefaultFont : font.c_str()) : nullptr;
    }
    mScoreRect = Rect(file, "scorePos", "scoreSize");
    mDayRect = Rect(file, "dayPos", "daySize");
    mTimeRect = Rect(file, "timePos", "timeSize");
    // The size key is "camSize", not a name formed from "camFirst" like the place.
    mCamFirstRect = Rect(file, "camFirstPos", "camSize");
    mCurrInvPos = Point(file, "currInvPos");
    mCamLinkPos = Point(file, "camLinkPos");
    mDlgLinkPos = Point(file, "dlgLinkPos");
    mOptLinkPos = Point(file, "optLinkPos");
    mAdvOptLinkPos = Point(file, "advOptLinkPos");
    mSubOptLinkPos = Point(file, "subOptLinkPos");
    mCamOffset = Size(file, "camOffset");
    ReadGroup(file, mRCButtons, kRCButtonNames);
    mOptBackSprite = Sprite(file, "optBackSprite");
    mOptSliderSprite = Sprite(file, "optSliderSprite");
    mOptSliderMin = Point(file, "optSliderMin");
    mOptSliderMax = Point(file, "optSliderMax");
    ReadGroup(file, mOptButtons, kOptButtonNames);
    // The index here is the index into mSoundSliderMin and mSoundSliderMax, so the order must
    // stay. The fifth, "Num", has no button in kSoundButtonNames.
    static const char* const kSliders[5] = {"Global", "Sfx", "Dialogue", "Music", "Num"};
    for (int i = 0; i < 5; ++i) {
        // For index 1 this makes "optSoundSfxSlider", and the keys read are optSoundSfxSliderMin
        // and optSoundSfxSliderMax.
        const std::string base = std::string("optSound") + kSliders[i] + "Slider";
        mSoundSliderMin[i] = Point(file, base + "Min");
        mSoundSliderMax[i] = Point(file, base + "Max");
    }
    mGammaSliderMin = Point(file, "optGammaSliderMin");
    mGammaSliderMax = Point(file, "optGammaSliderMax");
    ReadGroup(file, mGraphicsButtons, kGraphicsButtonNames);
    mMouseSliderMin = Point(file, "optMouseSliderMin");
    mMouseSliderMax = Point(file, "optMouseSliderMax");
    ReadGroup(file, mGameButtons, kGameButtonNames);
    mDetailSliderMin = Point(file, "optDetailSliderMin");
    mDetailSliderMax = Point(file, "optDetailSliderMax");
    ReadGroup(file, mAdvGraphButtons, kAdvGraphButtonNames);
    mAdvOptBackSprite = Sprite(file, "advOptBackSprite");
    ReadGroup(file, mAdvButtons, kAdvButtonNames);
    ReadGroup(file, mSoundButtons, kSoundButtonNames);
    mSoundOptBackSprite = Sprite(file, "soundOptBackSprite");
    mGameOptBackSprite = Sprite(file, "gameOptBackSprite");
    mGraphicsOptBackSprite = Sprite(file, "graphicsOptBackSprite");
    mDriverBoxPos = Point(file, "graphOptDriverBoxPos");
    mResolutionBoxPos = Point(file, "graphOptResolutionBoxPos");
    // These two sizes take the point form only: "120x40" is no size here.
    mDriverBoxSize = Point(file, "graphOptDriverBoxSize");
    mResolutionBoxSize = Point(file, "graphOptResolutionBoxSize");
    mIncrementalEnabled = Sprite(file, "graphOptIncrementalEnabled");
    mIncrementalDisabled = Sprite(file, "graphOptIncrementalDisabled");
    mIncrementalTextPos = Point(file, "graphOptIncrementalTextPos");
    mGammaTextDisabled = Sprite(file, "graphOptGammaTextDisabled");
    mGammaTextPos = Point(file, "graphOptGammaTextPos");
    mAdvGraphOptBackSprite = Sprite(file, "advGraphOptBackSprite");
    mQualBoxPos = Point(file, "advGraphOptQualBoxPos");
    mLightingBoxPos = Point(file, "advGraphOptLightingBoxPos");
    mQualBoxSize = Size(file, "advGraphOptQualBoxSize");
    // Read as a point, like the driver and resolution boxes, while the quality box above is read
    // as a size. The types of the fields follow this, so changing one call means changing its
    // field as well.
    mLightingBoxSize = Point(file, "advGraphOptLightingBoxSize");
    mMipMapEnabled = Sprite(file, "advGraphOptMipMapEnabled");
    mMipMapDisabled = Sprite(file, "advGraphOptMipMapDisabled");
    mMipMapTextPos = Point(file, "advGraphOptMipMapTextPos");
    mInterpolationEnabled = Sprite(file, "advGraphOptInterpolationEnabled");
    mInterpolationDisabled = Sprite(file, "advGraphOptInterpolationDisabled");
    mInterpolationTextPos = Point(file, "advGraphOptInterpolationTextPos");
    mFilteringEnabled = Sprite(file, "advGraphOptFilteringEnabled");
    mFilteringDisabled = Sprite(file, "advGraphOptFilteringDisabled");
    mFilteringTextPos = Point(file, "advGraphOptFilteringTextPos");
    mLODEnabled = Sprite(file, "advGraphOptLODEnabled");
    mLODDisabled = Sprite(file, "advGraphOptLODDisabled");
    mLODTextPos = Point(file, "advGraphOptLODTextPos");
    // The graphics bars place their box texts inside this frame side at every right click;
    // one search of the data here spares a failing one there when the data lacks the sprite.
    if (Ventrix* engine = GetEngine()) {
        const std::uint32_t side = engine->TryLoadSprite("rc_box_side", 0);
        // The record keeps the width and not the sprite. Without an engine the width stays at the
        // 0 that Zero gave it.
        mBoxSideWidth = side != 0 ? engine->GetSpriteSize(side).cx : 0;
    }

    // These texts come from the game and not from the layout file. They are fetched once per read,
    // so a test has to put its own game in place before the record is made, and a later change of
    // game is not seen until the next read.
    RCBarGame& game = GetRCBarGame();
    mCinematicEnableText = game.GetString("CinematicEnable");
    mCinematicDisableText = game.GetString("CinematicDisable");
}

// Writes plain lines of a name and its value, with fields that belong together on one line,
// followed by the button groups. Sprites appear by name because their ids come from the engine and
// say nothing about the file.
std::string RCBarData::Dump() const {
    std::string out;
    auto line = [&out](const char* name, const std::string& value) {
        out += std::string(name) + " " + value + "\n";
    };
    line("mBounds", Text(mBounds));
    line("mBackSprite", SpriteName(mBackSprite));
    line("mCamBackSprite", SpriteName(mCamBackSprite));
    line("mCamLinkSprite", SpriteName(mCamLinkSprite));
    // A missing font gets the same dash as a missing sprite.
    line("mStatusFont", mStatusFont != nullptr ? mStatusFont->GetName() : "-");
    line("mScoreRect", Text(mScoreRect));
    line("mDayRect", Text(mDayRect));
    line("mTimeRect", Text(mTimeRect));
    line("mCamFirstRect", Text(mCamFirstRect));
    line("mCurrInvPos", Text(mCurrInvPos));
    line("mCamLinkPos", Text(mCamLinkPos));
    line("mDlgLinkPos", Text(mDlgLinkPos));
    line("mOptLinkPos", Text(mOptLinkPos));
    line("mAdvOptLinkPos", Text(mAdvOptLinkPos));
    line("mSubOptLinkPos", Text(mSubOptLinkPos));
    line("mCamOffset", Text(mCamOffset));
    line("mOptBackSprite", SpriteName(mOptBackSprite));
    line("mOptSliderSprite", SpriteName(mOptSliderSprite));
    line("mOptSlider", Text(mOptSliderMin) + " " + Text(mOptSliderMax));
    // The name built here lives until the call returns, and line copies it into the output before
    // that, so the pointer does not outlast its string.
    for (int i = 0; i < 5; ++i)
        line(("mSoundSlider[" + std::to_string(i) + "]").c_str(),
             Text(mSoundSliderMin[i]) + " " + Text(mSoundSliderMax[i]));
    line("mGammaSlider", Text(mGammaSliderMin) + " " + Text(mGammaSliderMax));
    line("mMouseSlider", Text(mMouseSliderMin) + " " + Text(mMouseSliderMax));
    line("mDetailSlider", Text(mDetailSliderMin) + " " + Text(mDetailSliderMax));
    line("mAdvOptBackSprite", SpriteName(mAdvOptBackSprite));
    line("mSoundOptBackSprite", SpriteName(mSoundOptBackSprite));
    line("mGameOptBackSprite", SpriteName(mGameOptBackSprite));
    line("mGraphicsOptBackSprite", SpriteName(mGraphicsOptBackSprite));
    line("mDriverBox", Text(mDriverBoxPos) + " " + Text(mDriverBoxSize));
    line("mResolutionBox", Text(mResolutionBoxPos) + " " + Text(mResolutionBoxSize));
    line("mIncremental", SpriteName(mIncrementalEnabled) + " " + SpriteName(mIncrementalDisabled) +
                             " " + Text(mIncrementalTextPos));
    line("mGammaTextDisabled", SpriteName(mGammaTextDisabled) + " " + Text(mGammaTextPos));
    line("mAdvGraphOptBackSprite", SpriteName(mAdvGraphOptBackSprite));
    line("mQualBox", Text(mQualBoxPos) + " " + Text(mQualBoxSize));
    line("mLightingBox", Text(mLightingBoxPos) + " " + Text(mLightingBoxSize));
    line("mMipMap", SpriteName(mMipMapEnabled) + " " + SpriteName(mMipMapDisabled) + " " +
                        Text(mMipMapTextPos));
    line("mInterpolation", SpriteName(mInterpolationEnabled) + " " +
                               SpriteName(mInterpolationDisabled) + " " +
                               Text(mInterpolationTextPos));
    line("mFiltering", SpriteName(mFilteringEnabled) + " " + SpriteName(mFilteringDisabled) + " " +
                           Text(mFilteringTextPos));
    line("mLOD",
         SpriteName(mLODEnabled) + " " + SpriteName(mLODDisabled) + " " + Text(mLODTextPos));
    DumpGroup(out, "right-click", mRCButtons, kRCButtonNames);
    DumpGroup(out, "options", mOptButtons, kOptButtonNames);
    DumpGroup(out, "sound", mSoundButtons, kSoundButtonNames);
    DumpGroup(out, "advanced", mAdvButtons, kAdvButtonNames);
    DumpGroup(out, "graphics", mGraphicsButtons, kGraphicsButtonNames);
    DumpGroup(out, "game", mGameButtons, kGameButtonNames);
    DumpGroup(out, "advanced graphics", mAdvGraphButtons, kAdvGraphButtonNames);
    // The quotes let an empty text be told from a missing line.
    line("mCinematicEnableText", "\"" + mCinematicEnableText + "\"");
    line("mCinematicDisableText", "\"" + mCinematicDisableText + "\"");
    return out;
}
