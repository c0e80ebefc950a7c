/*
 * Turns single lines of a scene file into records for models, actors, positions, cameras, regions,
 * triggers, listeners, transitions and groups. Each parser resets its record, splits the text with
 * SplitSifLine and hands the items to a loop that matches keys. Model and actor lines use
 * ParseRecordItems, where an unknown key refuses the line; groups have their own loop; the rest
 * use WalkWithStatus, which passes over unknown keys once a good item was read. The items sit in a
 * buffer the thread shares, so no handler may split another line during its walk. A refused line
 * can leave its record half filled.
 */
#include "app/world/stage/sif_lines.h"

#include "app/actions/noun_table.h"
#include "app/anim/screen_constants.h"
#include "app/world/stage/sif_items.h"
#include "engine/core/string_utils.h"

namespace {

// Item results of the keys models and actors share.
enum class Shared { kNotMine, kOk, kBad };

// Light, shadow and visibility keys of model and actor lines.
template <class Record> Shared ParseSharedKey(const SifItem& item, Record& r) {
    // The bare flags look at the key alone and ignore a value written after it. Items apply in
    // line order, so of shadow and noShadow on one line the later one wins.
    if (SifKeyIs(item, "hidden")) {
        r.hidden = true;
    } else if (SifKeyIs(item, "shadow")) {
        r.shadow = true;
    } else if (SifKeyIs(item, "noShadow")) {
        r.shadow = false;
    } else if (SifKeyIs(item, "fullLighting")) {
        // Besides the fixed light, this zeroes both ambient ranges. An ambientRange later on the
        // line puts a range back; one earlier on the line is lost.
        r.fixedLight = true;
        r.fullLight = GVector3(0.5f, 0.5f, 0.5f);
        r.ambientRange = 0.0f;
        r.swAmbientRange = 0.0f;
    } else if (SifKeyIs(item, "fullColor")) {
        GVector3 color;
        if (!ParseSifVector(item, color))
            return Shared::kBad;
        r.fixedLight = true;
        // A component of 256 lands on 0.5, the level fullLighting uses: {256,128,0} gives 0.5,
        // 0.25 and 0. The components are not clamped.
        r.fullLight = GVector3(color.x / 512.0f, color.y / 512.0f, color.z / 512.0f);
    } else if (SifKeyIs(item, "shadowtex")) {
        if (!item.hasValue)
            return Shared::kBad;
        r.shadowTexture = item.value;
        // A texture implies a shadow. A noShadow later on the line turns the shadow off again but
        // leaves the texture name in place.
        r.shadow = true;
    } else if (SifKeyIs(item, "initAnim")) {
        if (!item.hasValue)
            return Shared::kBad;
        r.initAnim = item.value;
    } else if (SifKeyIs(item, "ambientRange")) {
        // Read into a local first, so a refused number changes neither range. The hw and sw keys
        // each set one of the two, and may follow this key to override its half.
        float range = 0.0f;
        if (!ParseSifFloat(item, range))
            return Shared::kBad;
        r.ambientRange = range;
        r.swAmbientRange = range;
    } else if (SifKeyIs(item, "hwAmbientRange")) {
        if (!ParseSifFloat(item, r.ambientRange))
            return Shared::kBad;
    } else if (SifKeyIs(item, "swAmbientRange")) {
        if (!ParseSifFloat(item, r.swAmbientRange))
            return Shared::kBad;
    } else {
        // Makes ParseRecordItems offer the item to the record's own keys, whereas kBad refuses the
        // line at once.
        return Shared::kNotMine;
    }
    return Shared::kOk;
}

// Fails both for a bare key and for "key=", since neither has a value, and leaves out as it was.
// After a true answer out is therefore not empty, which the inspect camera parser relies on.
bool TakeString(const SifItem& item, std::string& out) {
    if (!item.hasValue)
        return false;
    out = item.value;
    return true;
}

// Exact comparison works because the marker is assigned and not computed. All three coordinates
// must hold it, so a real point that matches it in one coordinate still counts as set.
bool IsUnset(const GVector3& v) {
    return v.x == kUnsetCoordinate && v.y == kUnsetCoordinate && v.z == kUnsetCoordinate;
}

bool IsUnset(const GFloatPoint& p) {
    return p.x == kUnsetCoordinate && p.y == kUnsetCoordinate;
}

// How a camera item left the line's status.
enum class Status { kUnchanged, kValid, kInvalid };

// A recognised key decides the status either way; kUnchanged is left for keys that were not
// recognised and for flags.
Status FromParsed(bool parsed) {
    return parsed ? Status::kValid : Status::kInvalid;
}

// "angle" and "pos", which every camera line may carry.
Status ParseCameraPlace(const SifItem& item, SifCamera& c, bool& handled) {
    // Tells the caller to return the status as it stands. An empty key counts as handled and
    // invalid, so a doubled or trailing comma refuses a camera line; other keys reset this below
    // and go on to the caller's own tests.
    handled = true;
    if (SifKeyIs(item, "angle")) {
        GFloatPoint degrees;
        if (!ParseSifPair(item, degrees))
            return Status::kInvalid;
        // Both angles wrap into (-pi, pi]: {270,45} becomes about -1.571 and 0.785.
        c.angle = GFloatPoint(SifDegreesToRadians(degrees.x), SifDegreesToRadians(degrees.y));
        return Status::kValid;
    }
    if (SifKeyIs(item, "pos"))
        return FromParsed(ParseSifVector(item, c.pos));
    if (item.key.empty())
        return Status::kInvalid;
    handled = false;
    return Status::kUnchanged;
}

// The value wraps like any angle: 60 gives about 1.047. Text that is no number reads as 0 and
// still counts as valid, while a missing value or a number past the bound does not, and then fov
// keeps its value.
Status ParseFov(const SifItem& item, float& fov) {
    float degrees = 0.0f;
    if (!ParseSifFloat(item, degrees))
        return Status::kInvalid;
    fov = SifDegreesToRadians(degrees);
    return Status::kValid;
}

// Walks the items after `first` under the status rule: reading stops at the first item that
// leaves the status invalid. The handler answers what one item did.
template <class Handler>
bool WalkWithStatus(const std::vector<SifItem>& items, std::size_t first, Handler handler) {
    // Starting invalid means the first item walked must itself be valid. An unknown key or a flag
    // in that place refuses the line, while the same item after a good one is passed over. With
    // nothing to walk the answer is false.
    bool valid = false;
    for (std::size_t i = first; i < items.size(); ++i) {
        const Status status = handler(items[i]);
        if (status != Status::kUnchanged)
            valid = status == Status::kValid;
        if (!valid)
            return false;
    }
    return valid;
}

// Relies on a fresh camera record holding kUnsetCoordinate in both fields. It catches lines whose
// items all read well but which never gave an angle or a position.
bool HasPlace(const SifCamera& c) {
    return !IsUnset(c.angle) && !IsUnset(c.pos);
}

} // namespace

namespace {

// The items of a model or actor line: the shared keys, then the record's own (`own` answers
// false for a key it does not take or a value that does not read).
template <class Record, class Own>
bool ParseRecordItems(const std::string& text, Record& r, Own own) {
    // The loop runs over the thread's shared buffer, so own must not call SplitSifLine. An empty
    // item, as a trailing comma makes, matches no key and refuses the line.
    for (const SifItem& item : SplitSifLine(text)) {
        const Shared shared = ParseSharedKey(item, r);
        if (shared == Shared::kBad || (shared == Shared::kNotMine && !own(item)))
            return false;
    }
    return true;
}

// A missing value or a name outside the table refuses the line and leaves type as it was.
bool ParseModelType(const SifItem& item, int& type) {
    static const struct {
        const char* name;
        int type;
    } kTypes[] = {{"scene", ModelType_Scene},
                  {"prop", ModelType_Prop},
                  {"gasprop", ModelType_GasProp},
                  {"hittest", ModelType_HitTest},
                  {"noclick", ModelType_NoClick}};
    for (const auto& t : kTypes)
        if (item.hasValue && EqualNoCase(item.value, t.name)) {
            type = t.type;
            return true;
        }
    return false;
}

} // namespace

bool ParseSifModelLine(const std::string& text, ModelDesc& d) {
    d = ModelDesc();
    const bool valid = ParseRecordItems(text, d, [&](const SifItem& item) {
        if (SifKeyIs(item, "model"))
            return TakeString(item, d.model);
        if (SifKeyIs(item, "noun"))
            return ParseSifNoun(item, d.noun);
        if (SifKeyIs(item, "verb"))
            return ParseSifVerb(item, d.verb);
        if (SifKeyIs(item, "gas"))
            return TakeString(item, d.gasFile);
        if (SifKeyIs(item, "type"))
            return ParseModelType(item, d.type);
        return false;
    });
    // Done after the walk, so it holds whichever of type and fullLighting came first on the line.
    // Just the flag is dropped; the colour in fullLight stays.
    if (d.type == ModelType_Scene || d.type == ModelType_HitTest || d.type == ModelType_NoClick)
        d.fixedLight = false;
    return valid;
}

// Needs a model name and a noun that is not 0, wherever they stand on the line.
bool ParseSifActorLine(const std::string& text, SifActor& a) {
    a = SifActor();
    const bool valid = ParseRecordItems(text, a, [&](const SifItem& item) {
        if (SifKeyIs(item, "model"))
            return TakeString(item, a.model);
        if (SifKeyIs(item, "noun"))
            return ParseSifNoun(item, a.noun);
        // Here pos is the name of a position and is kept as text; coordinates belong to position
        // lines.
        if (SifKeyIs(item, "pos"))
            return TakeString(item, a.posLabel);
        if (SifKeyIs(item, "idle"))
            return TakeString(item, a.idle);
        if (SifKeyIs(item, "talk"))
            return TakeString(item, a.talk);
        if (SifKeyIs(item, "listen"))
            return TakeString(item, a.listen);
        if (SifKeyIs(item, "ego")) {
            a.ego = true;
            return true;
        }
        return false;
    });
    return valid && !a.model.empty() && a.noun != 0;
}

bool ParseSifPositionLine(const std::string& text, SifPosition& p) {
    p = SifPosition();
    const std::vector<SifItem>& items = SplitSifLine(text);
    if (items.empty() || items[0].key.empty())
        return false;
    // The label is the first item's key, and a value after it is ignored. Empty text still splits
    // into one item with an empty key, which the test above refuses.
    p.label = items[0].key;
    // Gathered in locals that start as unset, so that a line without pos or heading ends up with
    // zeros and not with the marker. "A, camera=B" is valid and gives position 0,0,0 and heading
    // 0.
    GVector3 pos = kUnsetVector;
    float heading = kUnsetCoordinate;
    const bool valid = WalkWithStatus(items, 1, [&](const SifItem& item) {
        if (SifKeyIs(item, "pos"))
            return FromParsed(ParseSifVector(item, pos));
        if (SifKeyIs(item, "heading")) {
            float degrees = 0.0f;
            if (!ParseSifFloat(item, degrees))
                return Status::kInvalid;
            heading = SifDegreesToRadians(degrees);
            return Status::kValid;
        }
        if (SifKeyIs(item, "camera"))
            return FromParsed(TakeString(item, p.camera));
        return item.key.empty() ? Status::kInvalid : Status::kUnchanged;
    });
    p.pos = IsUnset(pos) ? GVector3{} : pos;
    p.heading = heading == kUnsetCoordinate ? 0.0f : heading;
    return valid;
}

bool ParseSifCameraLine(const std::string& text, SifCameraSection section, SifCamera& c,
                        bool* isDefault) {
    c = SifCamera();
    if (isDefault != nullptr)
        *isDefault = false;
    const std::vector<SifItem>& items = SplitSifLine(text);
    if (items.empty() || items[0].key.empty())
        return false;
    c.label = items[0].key;
    const bool valid = WalkWithStatus(items, 1, [&](const SifItem& item) {
        bool handled = false;
        const Status place = ParseCameraPlace(item, c, handled);
        if (handled)
            return place;
        // In other sections FOV is treated as an unknown key: passed over after a good item,
        // refusing the line when it comes right after the label.
        if (SifKeyIs(item, "FOV") && section == SifCameraSection_Cinematic)
            return ParseFov(item, c.fov);
        // The flag leaves the status alone, so it has to follow an angle or pos: "A, default,
        // pos={1,2,3}" stops at default. By then isDefault is already true, so callers must test
        // the return value first.
        if (SifKeyIs(item, "default") && isDefault != nullptr)
            *isDefault = true;
        return Status::kUnchanged;
    });
    return valid && HasPlace(c);
}

bool ParseSifInspectCameraLine(const std::string& text, SifInspectCamera& c) {
    c = SifInspectCamera();
    // Model and noun exclude each other in either order: haveNoun blocks a later model, and a
    // model name already taken blocks a later noun. Repeating the same key is allowed and the last
    // one wins.
    bool haveNoun = false;
    const bool valid = WalkWithStatus(SplitSifLine(text), 0, [&](const SifItem& item) {
        bool handled = false;
        const Status place = ParseCameraPlace(item, c, handled);
        if (handled)
            return place;
        if (SifKeyIs(item, "model")) {
            if (haveNoun || !TakeString(item, c.model))
                return Status::kInvalid;
            c.label = c.model;
            return Status::kValid;
        }
        if (SifKeyIs(item, "noun")) {
            if (!c.model.empty() || !ParseSifNoun(item, c.noun))
                return Status::kInvalid;
            haveNoun = true;
            // The label keeps the noun's name as the line writes it, next to the number stored in
            // noun.
            c.label = item.value;
            return Status::kValid;
        }
        return Status::kUnchanged;
    });
    return valid && HasPlace(c);
}

bool ParseSifDialogueCameraLine(const std::string& text, SifDialogueCamera& c) {
    c = SifDialogueCamera();
    const std::vector<SifItem>& items = SplitSifLine(text);
    if (items.empty() || items[0].key.empty())
        return false;
    c.label = items[0].key;
    const bool valid = WalkWithStatus(items, 1, [&](const SifItem& item) {
        bool handled = false;
        const Status place = ParseCameraPlace(item, c, handled);
        if (handled)
            return place;
        if (SifKeyIs(item, "FOV"))
            return ParseFov(item, c.fov);
        if (SifKeyIs(item, "dialogue"))
            return FromParsed(TakeString(item, c.dialogue));
        // Like "default" on room cameras, these two leave the status alone and must come after an
        // item that made the line valid.
        if (SifKeyIs(item, "final"))
            c.final = true;
        else if (SifKeyIs(item, "initial"))
            c.initial = true;
        return Status::kUnchanged;
    });
    // A dialogue name is required on top of the angle and position.
    return valid && HasPlace(c) && !c.dialogue.empty();
}

bool ParseSifRegionLine(const std::string& text, SifRegion& r) {
    r = SifRegion();
    const std::vector<SifItem>& items = SplitSifLine(text);
    if (items.size() < 2 || items[0].key.empty())
        return false;
    r.label = items[0].key;
    // Only rect can make the status valid, so it must come right after the label: "A,
    // rect={0,0,10,10}" passes. Later unknown keys are ignored, and a second rect replaces the
    // first.
    return WalkWithStatus(items, 1, [&](const SifItem& item) {
        if (SifKeyIs(item, "rect"))
            return FromParsed(ParseSifRect(item, r.rect));
        return item.key.empty() ? Status::kInvalid : Status::kUnchanged;
    });
}

bool ParseSifTriggerLine(const std::string& text, SifTrigger& t) {
    t = SifTrigger();
    // There is no label, so the walk starts at item 0 and either rect or noun may open the line.
    const bool valid = WalkWithStatus(SplitSifLine(text), 0, [&](const SifItem& item) {
        if (SifKeyIs(item, "rect"))
            return FromParsed(ParseSifRect(item, t.rect));
        if (SifKeyIs(item, "noun"))
            return FromParsed(ParseSifNoun(item, t.noun));
        return item.key.empty() ? Status::kInvalid : Status::kUnchanged;
    });
    return valid && t.noun != 0;
}

bool ParseSifListenerLine(const std::string& text, SifListener& l) {
    l = SifListener();
    const bool valid = WalkWithStatus(SplitSifLine(text), 0, [&](const SifItem& item) {
        if (SifKeyIs(item, "actor"))
            return FromParsed(ParseSifNoun(item, l.actor));
        // The five text keys differ just in the field they fill, so the key picks a pointer and
        // one call does the storing. Null means the key is none of them.
        std::string* field = SifKeyIs(item, "dialogue") ? &l.dialogue
                             : SifKeyIs(item, "talk")   ? &l.talk
                             : SifKeyIs(item, "listen") ? &l.listen
                             : SifKeyIs(item, "enter")  ? &l.enter
                             : SifKeyIs(item, "exit")   ? &l.exit
                                                        : nullptr;
        if (field != nullptr)
            return FromParsed(TakeString(item, *field));
        return item.key.empty() ? Status::kInvalid : Status::kUnchanged;
    });
    // The actor noun and the dialogue name are both required; the other texts may stay empty.
    return valid && !l.dialogue.empty() && l.actor != 0;
}

bool ParseSifTransitionLine(const std::string& text, SifTransition& t) {
    t = SifTransition();
    const std::vector<SifItem>& items = SplitSifLine(text);
    if (items.size() < 2 || items[0].key.empty())
        return false;
    t.label = items[0].key;
    // Either key can open the walk, and one of them is enough for a valid line.
    return WalkWithStatus(items, 1, [&](const SifItem& item) {
        if (SifKeyIs(item, "type"))
            return FromParsed(TakeString(item, t.type));
        if (SifKeyIs(item, "target"))
            return FromParsed(TakeString(item, t.target));
        return item.key.empty() ? Status::kInvalid : Status::kUnchanged;
    });
}

bool ParseSifGroupLine(const std::string& text, SifGroup& g) {
    g = SifGroup();
    // No status rule here: empty items and unknown keys with a value are skipped, and the label
    // may stand anywhere among the items taken. The splitter stops at kSifMaxItems, 20, so a group
    // with its label holds at most 19 models.
    for (const SifItem& item : SplitSifLine(text)) {
        if (SifKeyIs(item, "label")) {
            if (!TakeString(item, g.groupName))
                return false;
        } else if (!item.hasValue && !item.key.empty()) {
            // Bare words are model names, kept in line order with duplicates.
            g.groupModelList.push_back(item.key);
        }
    }
    return !g.groupName.empty();
}
