/*
 * Turns the text of an ".ins" description into plates, hot spots and widget lines, then puts them
 * on the screen as one control. InsetData's constructor feeds the file to ReadLines, which sends
 * each line to the reader of its section; accepted lines collect in deques, and their nouns are
 * added to the noun list passed in. Inset builds its child controls from those deques in Load,
 * which must follow construction with data. A restored Inset skips Load: it gets its plates from
 * the save and finishes in RestoreAfterLoad. Dispose and Handling share a counter so that an inset
 * is not deleted under its own input handler.
 */
#include "app/world/stage/inset.h"

#include "app/actions/action_data.h"
#include "app/actions/noun_list.h"
#include "app/actions/noun_table.h"
#include "app/actions/verb_table.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer.h"
#include "app/ui/layer_mgr.h"
#include "app/world/base/game_screen_hooks.h"
#include "engine/core/file_origin.h"
#include "engine/core/line_reader.h"
#include "engine/core/report_mgr.h"
#include "engine/core/ventrix.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/file_handle.h"
#include "engine/storage/file_line_source.h"
#include "engine/storage/file_mgr.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_graph.h"
#include "engine/storage/persist_state.h"

#include <cctype>
#include <cstdlib>
#include <strings.h>
#include <vector>

namespace {
// The base count in Inset::sRuntimeClass, 1, has to match the length of this array.
GRuntimeClass* const kInsetBases[] = {&ParentControl::sRuntimeClass};

// hasValue separates a bare flag such as "loop" from a key with an equals sign, even when nothing
// follows the sign.
struct Field {
    std::string key;
    std::string value;
    bool hasValue = false;
};

// Text that is all white space gives an empty string: begin reaches end in the first loop and the
// second one does not run.
std::string Trim(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    // The cast matters: isspace is undefined for a negative char, which a byte above 127 can be.
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

// Fields at the commas outside braces, each "key" or "key = value"; at most kMaxFields.
std::vector<Field> SplitFields(const std::string& line) {
    // "sprite = door, pos = {10, 20}, loop" gives three fields: "sprite" with "door", "pos" with
    // "{10, 20}", and "loop" without a value. The comma between 10 and 20 is met at depth 1 and
    // stays in the text.
    std::vector<Field> fields;
    std::string current;
    int depth = 0;
    auto finish = [&] {
        if (static_cast<int>(fields.size()) >= InsetData::kMaxFields)
            return;
        Field field;
        const std::size_t equals = current.find('=');
        // Without an equals sign the position is npos, so substr takes the whole text as the key.
        // With several, the first one splits and the others stay in the value.
        field.key = Trim(current.substr(0, equals));
        if (equals != std::string::npos) {
            field.value = Trim(current.substr(equals + 1));
            field.hasValue = true;
        }
        fields.push_back(std::move(field));
    };
    for (char c : line) {
        // A closing brace at depth 0 is kept as plain text and does not take the depth below zero.
        // A brace left open makes the rest of the line one field.
        if (c == '{')
            ++depth;
        else if (c == '}' && depth > 0)
            --depth;
        if (c == ',' && depth == 0) {
            finish();
            current.clear();
        } else {
            current += c;
        }
    }
    // The last field has no comma after it. This call also means the result holds at least one
    // field, even for an empty line, which lets callers use front() without a check.
    finish();
    return fields;
}

// "{a, b, ...}" with exactly `count` integers.
bool ReadInts(const std::string& text, int* out, int count) {
    // For "{10, 20}" and a count of 2, the first turn finds the comma and stores 10, and the
    // second finds no more commas and stores 20. On failure the numbers before the bad one are
    // already in out, so callers must drop them.
    const std::string value = Trim(text);
    if (value.size() < 2 || value.front() != '{' || value.back() != '}')
        return false;
    const std::string inner = value.substr(1, value.size() - 2);
    std::size_t at = 0;
    for (int i = 0; i < count; ++i) {
        const std::size_t comma = inner.find(',', at);
        const bool last = i == count - 1;
        // The last number must have no comma after it and the others must have one. With a count
        // of 2, "{1}" fails on the first turn and "{1, 2, 3}" on the second.
        if (last != (comma == std::string::npos))
            return false;
        const std::string part = Trim(inner.substr(at, last ? std::string::npos : comma - at));
        if (part.empty())
            return false;
        char* end = nullptr;
        const long number = std::strtol(part.c_str(), &end, 10);
        // strtol stops at the first character it can't use, so "12px" leaves end on the p and is
        // refused. The range test comes before the cast to int and also catches the limit values
        // strtol returns on overflow.
        if (*end != '\0' || number < -1000000 || number > 1000000)
            return false;
        out[i] = static_cast<int>(number);
        at = comma + 1;
    }
    return true;
}

bool Is(const Field& field, const char* key) {
    return strcasecmp(field.key.c_str(), key) == 0;
}

// A noun of zero is refused even if the table knows the name, since zero in a description means
// that it has no noun. ReadVerb makes no such test.
bool ReadNoun(const Field& field, int& noun) {
    return field.hasValue && NounTable::Lookup(field.value.c_str(), noun) && noun != 0;
}

bool ReadVerb(const Field& field, int& verb) {
    return field.hasValue && VerbTable::Lookup(field.value.c_str(), verb);
}

// The fields every plate line shares: its name under `nameKey`, its noun and its verb.
enum class Common { kNotMine, kRead, kRejected };
// The three results let a caller tell a key it must handle itself from a shared key with a bad
// value. A rejected field may already have changed desc, so the caller has to abandon the whole
// description.
Common ReadCommonField(const Field& field, const char* nameKey, PlateSpec& desc) {
    bool ok = true;
    if (Is(field, nameKey)) {
        ok = field.hasValue;
        desc.name = field.value;
    } else if (Is(field, "noun")) {
        ok = ReadNoun(field, desc.noun);
    } else if (Is(field, "verb")) {
        ok = ReadVerb(field, desc.verb);
    } else {
        return Common::kNotMine;
    }
    return ok ? Common::kRead : Common::kRejected;
}
} // namespace

// ---- InsetData ----

namespace {
void* MakeInsetData() {
    return new InsetData;
}
} // namespace

// The stage that read the data owns it, and a save brings it back without the file.
GRuntimeClass InsetData::sRuntimeClass("InsetData", 1, sizeof(InsetData), 500, &MakeInsetData,
                                       &InsetData::PersistMembers, nullptr, 0, nullptr,
                                       &DeleteInstance<InsetData>);

// Each Persist call stands before "&& ok", so the later members are still processed after one has
// failed; turning the operands round would skip them.
bool InsetData::PersistMembers(void* object, GPersistState& s, int) {
    auto* data = static_cast<InsetData*>(object);
    bool ok = PersistString(s, "mName", data->mName, "");
    ok = PersistInt(s, "mType", data->mType, 0) && ok;
    ok = PersistSequence(s, "mCyclers", data->mCyclers) && ok;
    ok = PersistSequence(s, "mHotSpots", data->mHotSpots) && ok;
    ok = PersistSequence(s, "mWidgets", data->mWidgets) && ok;
    ok = PersistPointer(s, "mpNouns", data->mpNouns) && ok;
    ok = PersistPointer(s, "mpActions", data->mpActions) && ok;
    return ok;
}

InsetData::InsetData() {
    sRuntimeClass.AddInstance(this);
}

// The two pointers are set before any line is read, because the line readers add nouns through
// mpNouns as they go. Without a file manager, a name or a file, the object stays empty but keeps
// both pointers.
InsetData::InsetData(const char* fileName, NounList* nouns, ActionData* actions)
    : mpNouns(nouns), mpActions(actions) {
    sRuntimeClass.AddInstance(this);
    if (gFileMgr == nullptr || fileName == nullptr)
        return;
    const std::string name = std::string(fileName) + ".ins";
    std::uint32_t file = 0;
    gFileMgr->Open(file, name.c_str(), GFileMgr::kModeRead);
    if (file == 0)
        return;
    GFileHandle owner(file);
    FileLineSource lines(file);
    ReadLines(lines, name.c_str());
}

InsetData::~InsetData() {
    sRuntimeClass.RemoveInstance(this);
}

// Blank lines are skipped, and lines before the first known header are ignored without a report. A
// rejected line is reported with its number and reading goes on, so one bad line costs just its
// own plate or widget.
void InsetData::ReadLines(LineSource& lines, const char* name) {
    char buffer[kLineBuffer];
    int lineNumber = 0;
    Section section = kNone;
    while (ReadSourceLine(lines, buffer, kLineBuffer, &lineNumber)) {
        const std::string line = Trim(buffer);
        if (line.empty())
            continue;
        if (line.front() == '[') {
            // For "[SPRITES] x" the bracket closes at 8 and the 7 characters from 1 on make the
            // header. Without a closing bracket the rest of the line is the header. Unlike field
            // keys, headers are compared with case.
            const std::size_t close = line.find(']');
            const std::string header =
                line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            // An unknown header leaves the section before it in force.
            if (header == "GENERAL")
                section = kGeneral;
            else if (header == "SPRITES")
                section = kSprites;
            else if (header == "HOT_SPOTS")
                section = kHotSpots;
            else if (header == "WIDGETS")
                section = kWidgets;
            continue;
        }
        bool ok = true;
        switch (section) {
        case kGeneral:
            ok = ReadGeneral(line);
            break;
        case kSprites:
            ok = ReadSprite(line);
            break;
        case kHotSpots:
            ok = ReadHotSpot(line);
            break;
        case kWidgets:
            ok = ReadWidget(line);
            break;
        case kNone:
            break;
        }
        if (!ok)
            Report(kStreamSeriousError, 0, "Error reading %s, line %d%s\n", name, lineNumber,
                   FoundFileNote(name).c_str());
    }
}

bool InsetData::ReadGeneral(const std::string& line) {
    const std::vector<Field> fields = SplitFields(line);
    const Field& field = fields.front();
    if (Is(field, "inset") && field.hasValue)
        mName = field.value;
    else if (Is(field, "custom") && field.hasValue)
        mType = 0;
    return true;
}

// Builds the description apart and stores it after the last field has passed, so a rejected line
// leaves neither a plate nor a noun behind. Keys not listed here are ignored, while "series"
// rejects the line.
bool InsetData::ReadSprite(const std::string& line) {
    SpritePlateSpec desc;
    bool named = false;
    for (const Field& field : SplitFields(line)) {
        int pair[2] = {};
        const Common common = ReadCommonField(field, "sprite", desc);
        if (common == Common::kRejected)
            return false;
        if (common == Common::kRead) {
            named = named || Is(field, "sprite");
        } else if (Is(field, "pos")) {
            if (!ReadInts(field.value, pair, 2))
                return false;
            desc.pos = GPoint(pair[0], pair[1]);
        } else if (Is(field, "hidden")) {
            desc.hidden = true;
        } else if (Is(field, "loop")) {
            desc.startAnim = true;
        } else if (Is(field, "strip")) {
            // "strip = {8, 100}" makes a strip sequence with a frameCount of 8 and a frameRate of
            // 100.
            if (!ReadInts(field.value, pair, 2))
                return false;
            desc.type = PlateType_StripSequence;
            desc.frameCount = pair[0];
            desc.frameRate = pair[1];
        } else if (Is(field, "cycle")) {
            const int cycle = CyclerControl::CycleOfName(field.value.c_str());
            if (!field.hasValue || cycle < 0)
                return false;
            desc.cycleType = cycle;
        } else if (Is(field, "series")) {
            return false;
        }
    }
    if (!named)
        return false;
    mCyclers.push_back(desc);
    // A sprite without a noun is still a plate; it just adds nothing to the noun list. A hot spot,
    // in contrast, must have one.
    if (desc.noun != 0 && mpNouns != nullptr)
        mpNouns->AddNounWithDefaultVerb(desc.noun, desc.name, desc.verb);
    return true;
}

bool InsetData::ReadHotSpot(const std::string& line) {
    HotSpotPlateSpec desc;
    bool hasRect = false;
    for (const Field& field : SplitFields(line)) {
        int rect[4] = {};
        const Common common = ReadCommonField(field, "name", desc);
        if (common == Common::kRejected)
            return false;
        if (common == Common::kRead) {
            continue;
        } else if (Is(field, "rect")) {
            if (!ReadInts(field.value, rect, 4))
                return false;
            desc.rect = GRect(rect[0], rect[1], rect[2], rect[3]);
            hasRect = true;
        } else if (Is(field, "disabled")) {
            desc.disabled = true;
        }
    }
    // The name and the verb may be left out, but a hot spot without a noun or a rectangle is
    // refused.
    if (desc.noun == 0 || !hasRect)
        return false;
    mHotSpots.push_back(desc);
    if (mpNouns != nullptr)
        mpNouns->AddNounWithDefaultVerb(desc.noun, desc.name, desc.verb);
    return true;
}

// A widget line: its kind and name first ("list = title", "entry = list", "note", "menu =
// label", "command = menu", "film = movie file", "exit = tool tip key"), then "text", "script",
// "rect", "pos", "noun" and "verb" as the kind needs them.
bool InsetData::ReadWidget(const std::string& line) {
    static constexpr struct {
        const char* key;
        int kind;
    } kKinds[] = {{"list", InsetWidgetLine::kList},       {"entry", InsetWidgetLine::kEntry},
                  {"note", InsetWidgetLine::kNote},       {"menu", InsetWidgetLine::kMenu},
                  {"command", InsetWidgetLine::kCommand}, {"film", InsetWidgetLine::kFilm},
                  {"exit", InsetWidgetLine::kExit}};
    // The first field decides the kind, so the order matters there and nowhere else on the line.
    // The loop below starts at 1 because field 0 has already given kind and name.
    const std::vector<Field> fields = SplitFields(line);
    InsetWidgetLine desc;
    desc.kind = -1;
    for (const auto& kind : kKinds)
        if (Is(fields.front(), kind.key))
            desc.kind = kind.kind;
    if (desc.kind < 0)
        return false;
    desc.name = fields.front().value;
    // A list's title and a menu's label are their names.
    if (desc.kind == InsetWidgetLine::kList || desc.kind == InsetWidgetLine::kMenu)
        desc.text = desc.name;
    bool placed = false;
    for (std::size_t i = 1; i < fields.size(); ++i) {
        const Field& field = fields[i];
        int values[4] = {};
        if (Is(field, "text")) {
            desc.text = field.value;
        } else if (Is(field, "script")) {
            desc.script = field.value;
        } else if (Is(field, "rect")) {
            if (!ReadInts(field.value, values, 4))
                return false;
            desc.rect = GRect(values[0], values[1], values[2], values[3]);
            placed = true;
        } else if (Is(field, "pos")) {
            if (!ReadInts(field.value, values, 2))
                return false;
            // A position is kept as a rectangle without size: "pos = {30, 40}" gives 30, 40, 30,
            // 40. Menus and films are placed by its left and top alone.
            desc.rect = GRect(values[0], values[1], values[0], values[1]);
            placed = true;
        } else if (Is(field, "noun")) {
            if (!ReadNoun(field, desc.noun))
                return false;
        } else if (Is(field, "verb")) {
            if (!ReadVerb(field, desc.verb))
                return false;
        }
    }
    // What a line must hold depends on its kind, and can be judged only after the last field.
    // Nouns are added here for the same reason: a line refused in this switch has added none.
    switch (desc.kind) {
    case InsetWidgetLine::kList:
    case InsetWidgetLine::kNote:
    case InsetWidgetLine::kMenu:
    case InsetWidgetLine::kFilm:
        if (!placed || (desc.kind != InsetWidgetLine::kNote && desc.name.empty()))
            return false;
        break;
    case InsetWidgetLine::kEntry:
        if (desc.noun == 0 || desc.verb == 0 || desc.text.empty())
            return false;
        if (mpNouns != nullptr)
            mpNouns->AddNounWithDefaultVerb(desc.noun, desc.text, desc.verb);
        break;
    case InsetWidgetLine::kCommand:
        if (desc.script.empty() || desc.text.empty())
            return false;
        break;
    case InsetWidgetLine::kExit:
        if (desc.noun == 0 || desc.verb == 0)
            return false;
        // The way out stands for its noun as a hot spot does, under its tool tip's key.
        if (mpNouns != nullptr)
            mpNouns->AddNounWithDefaultVerb(desc.noun, desc.name, desc.verb);
        break;
    default:
        break;
    }
    mWidgets.push_back(desc);
    return true;
}

// ---- Inset ----

Inset* Inset::mpCurrentInset = nullptr;

namespace {
void* MakeInset() {
    return new Inset(BroadcastTarget::LoadPath{});
}

// Runs once the whole save is read. It reaches the inset through mpCurrentInset, which
// PersistStatics has brought back, and does nothing when no inset was open.
void RestoreLoadedInset(GPersistState&) {
    if (Inset* inset = GetCurrentInset())
        inset->RestoreAfterLoad();
}
} // namespace

// The order 200 is below InsetData's 500, so the inset is read before its description. Anything
// that needs the contents of mpData has to wait for RestoreLoadedInset.
GRuntimeClass Inset::sRuntimeClass("Inset", 1, sizeof(Inset), 200, &MakeInset,
                                   &Inset::PersistMembers, &Inset::PersistStatics, 1, kInsetBases,
                                   &DeleteInstance<Inset>);

Inset* GetCurrentInset() {
    return Inset::mpCurrentInset;
}

// Makes this the current inset and shows it on its layer, but creates no children; Load does that.
// The data is kept as a bare pointer and is not deleted here.
Inset::Inset(InsetData* data) : ParentControl(GetScreenRect()), mpData(data) {
    sRuntimeClass.AddInstance(this);
    mpCurrentInset = this;
    GetGameScreenHooks().ShowCenter(kLayerInset, this);
}

// Leaves mpCurrentInset and the layer alone, as the load restores the static pointer itself.
Inset::Inset(LoadPath path) : ParentControl(path) {
    sRuntimeClass.AddInstance(this);
}

// Saving and loading share the calls at the top. Background and widgets go through local copies,
// as they are held by owning pointers, and a load moves them into the inset further down once they
// are claimed.
bool Inset::PersistMembers(void* object, GPersistState& s, int) {
    auto* inset = static_cast<Inset*>(object);
    bool ok = PersistPointer(s, "mpData", inset->mpData);
    SpriteControl* background = inset->mpBackground.get();
    ok = PersistPointer(s, "mpBackground", background) && ok;
    ok = PersistSequence(s, "mPlates", inset->mPlates) && ok;
    std::vector<Control*> widgets =
        inset->mpWidgets != nullptr ? inset->mpWidgets->Controls() : std::vector<Control*>();
    ok = PersistSequence(s, "mWidgets", widgets) && ok;
    if (!s.IsSaving()) {
        // The inset owns only what this load made for it; anything else is not taken.
        GPersistLoader* loader = s.GetLoader();
        if (background != nullptr && loader != nullptr && loader->Claim(background))
            inset->mpBackground.reset(background);
        std::erase_if(inset->mPlates, [&](Plate* plate) {
            return plate == nullptr || loader == nullptr || !loader->Claim(plate);
        });
        std::erase_if(widgets, [&](Control* control) {
            return control == nullptr || loader == nullptr || !loader->Claim(control);
        });
        inset->mLoadedWidgets = std::move(widgets);
        inset->mWidgetsLoaded = true;
        // The description loads after the inset: the widgets are matched to it at the end.
        if (loader != nullptr)
            loader->RunAfterRead(&RestoreLoadedInset);
    }
    return ok;
}

bool Inset::PersistStatics(GPersistState& s, int) {
    return PersistPointer(s, "mpCurrentInset", mpCurrentInset);
}

// A menu command that hides the inset arrives here from inside OnClick, with mHandling at 1.
// Deleting now would free the object whose method is still running, so it is just marked and taken
// off the screen, and Handling deletes it on the way out. A second call finds mDisposed set and
// returns.
void Inset::Dispose(Inset* inset) {
    if (inset == nullptr || inset->mDisposed)
        return;
    if (inset->mHandling == 0) {
        inset->Unload();
        delete inset;
        return;
    }
    inset->mDisposed = true;
    inset->Show(false);
    GetGameScreenHooks().DropCenter(inset);
    if (mpCurrentInset == inset)
        mpCurrentInset = nullptr;
}

// An empty layer does not count as replaced: the answer is true only when some other control is
// the center.
bool Inset::IsReplacedOnScreen() const {
    const Control* center = GetGameScreenHooks().GetCenter(kLayerInset);
    return center != nullptr && center != this;
}

// Handlers can nest, so the count must fall to zero before the inset may go. After "delete this"
// no member may be touched, which is why the result is kept in a local; callers must likewise
// return at once.
template <class Fn> bool Inset::Handling(Fn&& handle) {
    ++mHandling;
    const bool handled = handle();
    if (--mHandling == 0 && mDisposed) {
        Unload();
        delete this;
    }
    return handled;
}

bool Inset::OnLButtonDown(GPoint point) {
    return Handling([&] { return ParentControl::OnLButtonDown(point); });
}

bool Inset::OnLButtonUp(GPoint point) {
    return Handling([&] { return ParentControl::OnLButtonUp(point); });
}

bool Inset::OnKeyDown(int key, int flags) {
    return Handling([&] { return ParentControl::OnKeyDown(key, flags); });
}

bool Inset::OnChar(int character, int flags) {
    return Handling([&] { return ParentControl::OnChar(character, flags); });
}

bool Inset::OnClick(GPoint point, int flags) {
    return Handling([&] { return ParentControl::OnClick(point, flags); });
}

bool Inset::OnDragEnd(GPoint point, int flags) {
    return Handling([&] { return ParentControl::OnDragEnd(point, flags); });
}

// The flag makes this work once per load; a second call returns at once.
void Inset::RestoreAfterLoad() {
    if (!mWidgetsLoaded)
        return;
    mWidgetsLoaded = false;
    // A save holds no control that shows only a picture: the background is made from the
    // description again, under everything the save brought back, as when the inset opened.
    CreateBackground();
    // The member is emptied before the controls are passed on, so the destructor won't release
    // them a second time. clear() is needed because a moved-from vector has no guaranteed
    // contents.
    std::vector<Control*> loaded = std::move(mLoadedWidgets);
    mLoadedWidgets.clear();
    if (mpData != nullptr && !mpData->mWidgets.empty()) {
        mpWidgets = std::make_unique<InsetWidgets>(*this, mpData->mWidgets, std::move(loaded));
        return;
    }
    // With no widget lines there is no InsetWidgets to take the loaded controls, so they are
    // released here.
    ReleaseOwnedPointers(*this, loaded);
}

// The widgets go first, while the parent part still exists, because their destructor removes them
// from it. After Unload the same steps find null pointers and an empty list and do nothing.
// mpCurrentInset is cleared only if it is still this inset, as a newer one may have replaced it.
Inset::~Inset() {
    GetGameScreenHooks().DropCenter(this);
    if (mpCurrentInset == this)
        mpCurrentInset = nullptr;
    mpWidgets.reset();
    ReleaseOwnedPointers(*this, mLoadedWidgets);
    DestroyBackground();
    DestroyPlates();
    sRuntimeClass.RemoveInstance(this);
}

// The order sets the layering: each AddChildBack goes beneath what is there, so the background has
// to come after the plates to lie under them.
void Inset::Load() {
    CreatePlates();
    CreateBackground();
    if (mpData != nullptr && !mpData->mWidgets.empty())
        mpWidgets = std::make_unique<InsetWidgets>(*this, mpData->mWidgets);
    Show(true);
}

void Inset::Unload() {
    mpWidgets.reset();
    DestroyBackground();
    DestroyPlates();
}

// Appends without looking at what mPlates holds, so DestroyPlates must come before another call.
// Hot spots follow the sprites and therefore lie beneath them.
void Inset::CreatePlates() {
    if (mpData == nullptr)
        return;
    // Children added at the bottom in order: earlier plates lie above later ones.
    for (const SpritePlateSpec& desc : mpData->mCyclers) {
        auto* plate = new Plate(desc);
        mPlates.push_back(plate);
        AddChildBack(plate, true);
    }
    for (const HotSpotPlateSpec& desc : mpData->mHotSpots) {
        auto* plate = new Plate(desc);
        mPlates.push_back(plate);
        AddChildBack(plate, true);
    }
}

// Does nothing if a background exists, so a load that brought one back keeps it. Without an engine
// the control is still made and added, but has no sprite.
void Inset::CreateBackground() {
    if (mpData == nullptr || mpBackground != nullptr)
        return;
    const GRect screen = GetScreenRect();
    mpBackground = std::make_unique<SpriteControl>();
    if (Ventrix* engine = GetEngine())
        mpBackground->SetSprite(GPoint(screen.left, screen.top),
                                engine->LoadSprite(mpData->mName.c_str(), false, 0));
    AddChildBack(mpBackground.get(), true);
    mpBackground->Show(true);
}

// The control leaves the child list before it is freed, so the parent keeps no pointer to it.
// DestroyPlates keeps the same order.
void Inset::DestroyBackground() {
    if (mpBackground == nullptr)
        return;
    RemoveChild(mpBackground.get());
    mpBackground.reset();
}

void Inset::DestroyPlates() {
    for (Plate* plate : mPlates) {
        RemoveChild(plate);
        delete plate;
    }
    mPlates.clear();
}

// Searches from the end, so among equal names the last one wins. As CreatePlates appends hot spots
// after sprites, a hot spot named like a sprite is the one found.
Plate* Inset::FindPlate(const std::string& name) const {
    for (auto it = mPlates.rbegin(); it != mPlates.rend(); ++it)
        if (strcasecmp((*it)->mName.c_str(), name.c_str()) == 0)
            return *it;
    return nullptr;
}
