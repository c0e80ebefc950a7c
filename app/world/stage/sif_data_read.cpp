// Reading scene files: section headers with their conditions, and the GENERAL settings.
#include "app/actions/noun_list.h"
#include "app/world/stage/sif_data.h"
#include "app/world/stage/sif_items.h"
#include "app/world/stage/sif_lines.h"
#include "engine/core/data_line_report.h"
#include "engine/core/file_origin.h"
#include "engine/core/line_reader.h"
#include "engine/core/report_mgr.h"
#include "engine/script/script_origin.h"
#include "engine/storage/file_handle.h"
#include "engine/storage/file_line_source.h"
#include "engine/storage/file_mgr.h"

#include <algorithm>
#include <cstring>

namespace {

// The values are indexes into kSectionNames, so an entry added or moved here has to be added or
// moved there as well.
enum Section : int {
    kGeneral,
    kActors,
    kModels,
    kInspectCameras,
    kRoomCameras,
    kCinematicCameras,
    kDialogueCameras,
    kPositions,
    kRegions,
    kTriggers,
    kAmbient,
    kActions,
    kInsets,
    kListeners,
    kCameraTransitions,
    kGroups,
};

// In the order of Section: "GENERAL" is at 0 for kGeneral and "GROUPS" at 15 for kGroups.
// FindSection returns the index as the section.
constexpr const char* kSectionNames[] = {"GENERAL",
                                         "ACTORS",
                                         "MODELS",
                                         "INSPECT_CAMERAS",
                                         "ROOM_CAMERAS",
                                         "CINEMATIC_CAMERAS",
                                         "DIALOGUE_CAMERAS",
                                         "POSITIONS",
                                         "REGIONS",
                                         "TRIGGERS",
                                         "AMBIENT",
                                         "ACTIONS",
                                         "INSETS",
                                         "LISTENERS",
                                         "CAMERA_TRANSITIONS",
                                         "GROUPS"};

// The whole name has to match, without regard to case. The -1 for an unknown name is the same
// value that makes ReadText pass lines over.
int FindSection(const std::string& name) {
    for (int i = 0; i < static_cast<int>(std::size(kSectionNames)); ++i)
        if (EqualNoCase(name, kSectionNames[i]))
            return i;
    return -1;
}

// Keys of GENERAL compare on their first characters only.
bool KeyStarts(const SifItem& item, const char* key, std::size_t n) {
    // The length is tested first, so a key shorter than n never matches. With "netpath" and 7,
    // "NetPath2" passes and "netpat" does not.
    return item.key.size() >= n && StrEqualNoCase(item.key.c_str(), key, static_cast<int>(n));
}

// The location's file and the time block's file may name the same entry; it is kept once, at its
// first place.
void AddUnique(std::vector<std::string>& list, const std::string& name) {
    if (std::none_of(list.begin(), list.end(),
                     [&](const std::string& n) { return EqualNoCase(n, name); }))
        list.push_back(name);
}

// An unknown word also sets the type to 0, so a line that is refused leaves a normal scene even if
// an earlier line had chosen another type.
bool ParseSceneType(const std::string& word, int& type) {
    static const struct {
        const char* name;
        int type;
    } kTypes[] = {{"Bridge", 1}, {"Chess", 2},  {"Circle", 3}, {"CoordinateDevice", 4},
                  {"Laser", 7},  {"Angels", 8}, {"Holy", 9},   {"Langolier", 10}};
    for (const auto& t : kTypes)
        if (EqualNoCase(word, t.name)) {
            type = t.type;
            return true;
        }
    type = 0;
    return false;
}

} // namespace

// True means the file was opened, not that its lines were good: bad lines are reported by ReadText
// and reading goes on.
bool SifData::ReadFile(const char* name) {
    if (gFileMgr == nullptr || name == nullptr)
        return false;
    // Stays 0 when the open fails, which is how the failure is noticed.
    uint32_t file = 0;
    gFileMgr->Open(file, name, GFileMgr::kModeRead);
    if (file == 0)
        return false;
    std::string text;
    {
        // The whole file is read before any line is used.
        GFileHandle owner(file);
        FileLineSource lines(file);
        // One more than the longest line, for the closing zero.
        char line[kMaxSourceLine + 1];
        int number = 0;
        int last = 0;
        while (ReadSourceLine(lines, line, sizeof line, &number)) {
            // Blank lines keep the numbering of the lines that follow.
            text.append(static_cast<std::size_t>(number - last - 1), '\n');
            last = number;
            // Whole: the reader cuts a long line, and says so.
            text.append(line);
            text.push_back('\n');
        }
        // Its lines are read as they stand; what followed the cut is gone, and the player
        // would meet a scene without it.
        if (!lines.LastLineEnded())
            ReportDataLine(name, number,
                           "no line end: the file was cut short here, what came after is missing");
    }
    ReadText(text, name);
    return true;
}

// Takes the text line by line, sends headers to ReadHeader and other lines to ReadLine with the
// section the last header chose. The state is local, so a section open at the end of one file does
// not carry over into the next. A bad line costs only itself.
void SifData::ReadText(const std::string& text, const char* name) {
    ReadState state;
    state.file = name;
    state.section = -1;
    std::size_t pos = 0;
    // One buffer for every line: a copy of each, then another of it trimmed, were an allocation
    // or two a line.
    std::string line;
    line.reserve(kSifMaxLine);
    while (pos < text.size()) {
        // A last line without a line end runs to the end of the text; pos then lands one past it
        // and the loop stops.
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        line.assign(text, pos, std::min<std::size_t>(end - pos, kSifMaxLine));
        ++state.line;
        if (end - pos > static_cast<std::size_t>(kSifMaxLine))
            ReportDataLine(name, state.line, "longer than %d characters, cut", kSifMaxLine);
        // Moves on from the real end of the line, not from the cut, so the rest of an overlong
        // line is not taken for a line of its own.
        pos = end + 1;
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos)
            continue;
        // The end is trimmed before the start, because erasing the start first would shift the
        // text that the index refers to. The set includes the carriage return, so files with
        // Windows line ends read the same. At least one character remains, which the test of
        // line[0] below relies on.
        line.erase(line.find_last_not_of(" \t\r") + 1);
        line.erase(0, first);
        // Only a line that begins with "//" is dropped here; one further along stays in the line
        // and goes to the section's parser.
        if (line.compare(0, 2, "//") == 0)
            continue;
        // Tested before the section, so a header is still seen while the current section is
        // switched off.
        if (line[0] == '[') {
            ReadHeader(line, state);
            continue;
        }
        if (state.section < 0) {
            // Lines of a section whose condition is off are meant to be passed over; lines
            // before any section or in an unknown one (named at its header) are not.
            if (!state.seenHeader)
                ReportDataLine(name, state.line, "before the first section, skipped: %s",
                               PrintableExcerpt(line).c_str());
            continue;
        }
        // An excerpt: a damaged file's line may be any bytes, and any length up to the cut.
        if (!ReadLine(line, state.section))
            Report(kStreamSeriousError, 0, "Bad line in %s, line %d: %s\n", name, state.line,
                   PrintableExcerpt(line).c_str());
    }
    // Empty, or nothing that looks like a scene file: the scene would come up with defaults.
    if (!state.seenHeader)
        ReportDataLine(name, std::max(state.line, 1), "no section, nothing read");
}

// Reads three forms: "[NAME]", "[NAME;flag,flag]" and "[NAME={expression}]". The semicolon is
// looked for first, so a header with both signs is read as a list of flags. Where the closing
// bracket is missing, the rest of the line counts as inside it, and the header is reported but
// still used.
void SifData::ReadHeader(const std::string& line, ReadState& state) const {
    const std::string body = line.substr(1);
    std::string name;
    const std::size_t semicolon = body.find(';');
    const std::size_t equals = body.find('=');
    if (semicolon != std::string::npos) {
        name = body.substr(0, semicolon);
        const std::size_t close = body.find(']', semicolon);
        const std::string condition = body.substr(
            semicolon + 1, close == std::string::npos ? std::string::npos : close - semicolon - 1);
        state.active = true;
        std::size_t start = 0;
        // All the flags have to be set: for "[ACTORS;One, Two]" it asks for "One", then "Two", and
        // the first clear flag ends the loop with the section off.
        while (state.active) {
            const std::size_t comma = condition.find(',', start);
            std::string flag = condition.substr(
                start, comma == std::string::npos ? std::string::npos : comma - start);
            // Blanks around a name are cut. For " Two" the first kept character is at 1 and the
            // last at 3, so 3 - 1 + 1 = 3 characters are taken.
            const std::size_t f = flag.find_first_not_of(" \t");
            flag = f == std::string::npos ? std::string()
                                          : flag.substr(f, flag.find_last_not_of(" \t") - f + 1);
            state.active = mConditions->IsFlagSet(flag);
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    } else if (equals != std::string::npos) {
        name = body.substr(0, equals);
        const std::size_t close = body.find(']', equals);
        const std::string value = body.substr(
            equals + 1, close == std::string::npos ? std::string::npos : close - equals - 1);
        if (value.size() >= 2 && value.front() == '{' && value.back() == '}') {
            int result = 0;
            // The compiler's messages about the expression name this file and line.
            const ScriptOrigin origin(std::string(state.file) + ", line " +
                                      std::to_string(state.line) + FoundFileNote(state.file));
            // The braces are taken off first: "{1+1}" has 5 characters, so 3 are passed on from
            // index 1. A result of 0 and an expression that cannot be evaluated both switch the
            // section off.
            state.active =
                mConditions->EvaluateInt(value.substr(1, value.size() - 2), result) && result != 0;
        }
    } else {
        const std::size_t close = body.find(']');
        name = body.substr(0, close);
        state.active = true;
    }
    const int section = FindSection(name);
    // Set for an unknown section too: its header is reported once below, and its lines are then
    // passed over without a report each.
    state.seenHeader = true;
    if (section < 0)
        ReportDataLine(state.file, state.line, "unknown section [%s], its lines skipped",
                       PrintableExcerpt(name).c_str());
    else if (line.find(']') == std::string::npos)
        ReportDataLine(state.file, state.line, "section header without \"]\"");
    // A condition that is off and an unknown name both end as -1, which holds until the next
    // header.
    state.section = state.active ? section : -1;
}

// Each record is parsed into a local first and stored only when that succeeds, so a refused line
// adds nothing to the lists. GENERAL is the exception, as it writes its settings directly. False
// makes ReadText report the line.
bool SifData::ReadLine(const std::string& text, int section) {
    switch (section) {
    case kGeneral:
        return ReadGeneral(text);
    case kActors: {
        SifActor actor;
        if (!ParseSifActorLine(text, actor))
            return false;
        // Has to come before the actor is moved into its place, which may empty its model name.
        // Nouns entered here get their inspect actions once both files are read.
        if (mpNouns != nullptr)
            mpNouns->AddNoun(actor.noun, actor.model);
        // The ego is held apart and does not appear in mActors. A later ego line replaces the
        // earlier one.
        if (actor.ego)
            mEgo = std::move(actor);
        else
            mActors.push_back(std::move(actor));
        return true;
    }
    case kModels: {
        ModelDesc model;
        if (!ParseSifModelLine(text, model))
            return false;
        // Noun 0 means the model has none; it is still listed as a model.
        if (model.noun != 0 && mpNouns != nullptr)
            mpNouns->AddNounWithDefaultVerb(model.noun, model.model, model.verb);
        mModels.push_back(std::move(model));
        return true;
    }
    case kInspectCameras: {
        SifInspectCamera camera;
        if (!ParseSifInspectCameraLine(text, camera))
            return false;
        // Copied before the camera is moved away. The labels of all four camera sections gather in
        // this one list, in the order they are read.
        mCameraLabels.push_back(camera.label);
        mInspectCams.push_back(std::move(camera));
        return true;
    }
    case kRoomCameras: {
        SifCamera camera;
        bool isDefault = false;
        if (!ParseSifCameraLine(text, SifCameraSection_Room, camera, &isDefault))
            return false;
        mCameraLabels.push_back(camera.label);
        // The first room camera becomes the default, and a later one marked as default takes over.
        // Once six are held, the seventh and those after it go to the cinematic cameras, and a
        // default mark on them changes nothing. The count runs on across both scene files.
        if (mRoomCams.size() < kMaxRoomCameras) {
            if (isDefault || mRoomCams.empty())
                mDefaultCam = camera.label;
            mRoomCams.push_back(std::move(camera));
        } else {
            mCineCams.push_back(std::move(camera));
        }
        return true;
    }
    case kCinematicCameras: {
        SifCamera camera;
        // A cinematic camera cannot be the default, so no place for that mark is passed.
        if (!ParseSifCameraLine(text, SifCameraSection_Cinematic, camera, nullptr))
            return false;
        mCameraLabels.push_back(camera.label);
        mCineCams.push_back(std::move(camera));
        return true;
    }
    case kDialogueCameras: {
        SifDialogueCamera camera;
        if (!ParseSifDialogueCameraLine(text, camera))
            return false;
        mCameraLabels.push_back(camera.label);
        mDlgCams.push_back(std::move(camera));
        return true;
    }
    case kPositions: {
        SifPosition position;
        if (!ParseSifPositionLine(text, position))
            return false;
        mPositions.push_back(std::move(position));
        return true;
    }
    case kRegions: {
        SifRegion region;
        if (!ParseSifRegionLine(text, region))
            return false;
        mRegions.push_back(std::move(region));
        return true;
    }
    case kTriggers: {
        SifTrigger trigger;
        if (!ParseSifTriggerLine(text, trigger))
            return false;
        if (mpNouns != nullptr)
            mpNouns->AddNoun(trigger.noun, "");
        mTriggers.push_back(trigger);
        return true;
    }
    // In this section and the next two the whole trimmed line is the name; it is not split into
    // items, so such a line is not refused.
    case kAmbient:
        AddUnique(mSoundTrks, text);
        return true;
    case kActions:
        AddUnique(mActionFiles, text);
        return true;
    case kInsets:
        AddUnique(mInsetFiles, text);
        return true;
    case kListeners: {
        SifListener listener;
        if (!ParseSifListenerLine(text, listener))
            return false;
        mListeners.push_back(std::move(listener));
        return true;
    }
    case kCameraTransitions: {
        SifTransition transition;
        if (!ParseSifTransitionLine(text, transition))
            return false;
        mTransitions.push_back(std::move(transition));
        return true;
    }
    case kGroups: {
        SifGroup group;
        if (!ParseSifGroupLine(text, group))
            return false;
        // A copy, because the group holding the name is moved in the same call. The map ignores
        // case, so a later group of the same name replaces the earlier one.
        const std::string key = group.groupName;
        mGroups.insert_or_assign(key, std::move(group));
        return true;
    }
    default:
        return true;
    }
}

// The first item's key picks the setting and the items after it are its options. Values go
// straight into the members, so a line refused at a later option keeps what was stored before it.
bool SifData::ReadGeneral(const std::string& text) {
    const std::vector<SifItem>& items = SplitSifLine(text);
    if (items.empty())
        return false;
    const SifItem& first = items[0];
    if (KeyStarts(first, "netpath", 7)) {
        if (!first.hasValue)
            return false;
        // Paths add up instead of replacing each other: "a" followed by "b" gives "a;b", also
        // across the two scene files.
        if (!mNetPath.empty())
            mNetPath += ";";
        mNetPath += first.value;
        return true;
    }
    if (KeyStarts(first, "frontclip", 8))
        return ParseSifFloat(first, mFrontClip);
    if (KeyStarts(first, "backclip", 8))
        return ParseSifFloat(first, mBackClip);
    if (KeyStarts(first, "scene", 5)) {
        if (!first.hasValue)
            return false;
        mSceneModel = first.value;
        return true;
    }
    if (SifKeyIs(first, "custom"))
        return first.hasValue && ParseSceneType(first.value, mSceneType);
    if (KeyStarts(first, "floor", 5)) {
        if (!first.hasValue)
            return false;
        mFloorName = first.value;
        return true;
    }
    if (KeyStarts(first, "boundary", 8)) {
        if (!first.hasValue)
            return false;
        // The name is stored before the options are looked at. An option needs both key and value;
        // one that is neither size nor offset is passed over without complaint.
        mBoundary.name = first.value;
        for (std::size_t i = 1; i < items.size(); ++i) {
            if (!items[i].hasValue || items[i].key.empty())
                return false;
            if (SifKeyIs(items[i], "size") && !ParseSifPair(items[i], mBoundary.size))
                return false;
            if (SifKeyIs(items[i], "offset") && !ParseSifPair(items[i], mBoundary.offset))
                return false;
        }
        return true;
    }
    // Has to be tested before "camera" below: keys compare on their first characters, so
    // "cameraBounds" would match there as well.
    if (KeyStarts(first, "cameraBounds", 12)) {
        if (!first.hasValue)
            return false;
        // The two lists run in parallel, and an index means the same bounds in both, so they must
        // grow together. Only the item right after the name can mark the bounds as dynamic.
        mCamBounds.names.push_back(first.value);
        mCamBounds.bIsDynamics.push_back(items.size() > 1 && SifKeyIs(items[1], "dynamic"));
        return true;
    }
    if (KeyStarts(first, "globalLight", 11)) {
        for (std::size_t i = 1; i < items.size(); ++i) {
            GVector3 v;
            if (!ParseSifVector(items[i], v))
                return false;
            // Either spelling sets the light. An ambient value has to parse as a vector but is not
            // kept; another key refuses the line.
            if (SifKeyIs(items[i], "pos") || SifKeyIs(items[i], "position"))
                mGlobalLight = v;
            else if (!SifKeyIs(items[i], "ambient"))
                return false;
        }
        return true;
    }
    if (KeyStarts(first, "camera", 6)) {
        for (std::size_t i = 1; i < items.size(); ++i) {
            float degrees = 0.0f;
            if (!SifKeyIs(items[i], "fov") || !ParseSifFloat(items[i], degrees))
                return false;
            // The file gives degrees and the member holds radians: 60 becomes about 1.047.
            mDefaultFOV = SifDegreesToRadians(degrees);
        }
        return true;
    }
    if (KeyStarts(first, "skybox", 6)) {
        // A face's place here is its index in mSkyNames, from left at 0 to down at 5. Saved games
        // store the names in that order, so changing it would swap faces on a load.
        static const char* const kFaces[] = {"left", "right", "front", "back", "up", "down"};
        for (std::size_t i = 1; i < items.size(); ++i) {
            bool known = false;
            for (std::size_t f = 0; f < std::size(kFaces); ++f)
                if (SifKeyIs(items[i], kFaces[f])) {
                    if (!items[i].hasValue)
                        return false;
                    mSkyNames[f] = items[i].value;
                    // One named face is enough to turn the skybox on; faces not named keep what
                    // they had.
                    mUseSkybox = true;
                    known = true;
                }
            if (!known)
                return false;
        }
        return true;
    }
    // No key matched, so ReadText reports the line as bad and goes on with the next.
    return false;
}
