/*
 * Corrects the fields of a render device record from text sections that apply only to matching
 * devices. The display's identifier becomes eight numbers, and each section's INCLUDE and EXCLUDE
 * patterns are tested against them. Other keys are looked up in a table that ties a name to a
 * member of the record, and the value is converted to that member's type before it is stored. Both
 * configuration files write into the same record one after the other, so the later one wins where
 * they set the same key.
 */
#include "engine/display/hardware_config.h"

#include "engine/core/string_utils.h"
#include "engine/core/text_forms.h"
#include "engine/core/ventrix.h"
#include "engine/display/render_device.h"
#include "engine/storage/file_mgr.h"
#include "engine/storage/g_config_file.h"
#include "platform/display/display_device.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

using R = GRenderDevice;
// Each row macro fills the one member pointer that belongs to its type and leaves the others null,
// so the macro chosen for a key has to agree with the field's declared type.
#define BOOL_KEY(name, field)                                                                      \
    { name, GHardwareKey::kBool, &R::field, nullptr, nullptr, nullptr, -1 }
#define UINT_KEY(name, field)                                                                      \
    { name, GHardwareKey::kUnsigned, nullptr, &R::field, nullptr, nullptr, -1 }
#define INT_KEY(name, field)                                                                       \
    { name, GHardwareKey::kInt, nullptr, nullptr, &R::field, nullptr, -1 }
#define FLOAT_KEY(name, field)                                                                     \
    { name, GHardwareKey::kFloat, nullptr, nullptr, nullptr, &R::field, -1 }
// A shader row is a kBool without a boolField; its index of 0 or more tells StoreValue where the
// flag goes.
#define SHADER_KEY(name, shader)                                                                   \
    { name, GHardwareKey::kBool, nullptr, nullptr, nullptr, nullptr, shader }

const GHardwareKey kKeys[] = {
    BOOL_KEY("SquareTexturesOnly", mSquareTexturesOnly),
    BOOL_KEY("SrcBlendDest", mSrcBlendDest),
    BOOL_KEY("DestBlendSrc", mDestBlendSrc),
    BOOL_KEY("CanBlendColor", mCanBlendColor),
    BOOL_KEY("CanBlendAlpha", mCanBlendAlpha),
    BOOL_KEY("MustBlendAlpha", mMustBlendAlpha),
    UINT_KEY("BlendStages", mBlendStages),
    BOOL_KEY("SeparateStageMemory", mSeparateStageMemory),
    BOOL_KEY("CanMipmap", mCanMipmap),
    UINT_KEY("CoordCount", mCoordCount),
    INT_KEY("MaxSizeX", mMaxSizeX),
    INT_KEY("MaxSizeY", mMaxSizeY),
    INT_KEY("MinSizeX", mMinSizeX),
    INT_KEY("MinSizeY", mMinSizeY),
    BOOL_KEY("CanStretchBlit", mCanStretchBlit),
    BOOL_KEY("AllowSysToVidBlit", mAllowSysToVidBlit),
    INT_KEY("SWFrameBufferMBs", mSWFrameBufferMBs),
    BOOL_KEY("AllowModelShadows", mAllowModelShadows),
    FLOAT_KEY("MipLodBias", mMipLodBias),
    FLOAT_KEY("ExtentsAdjust", mExtentsAdjust),
    BOOL_KEY("TrilinearFilter", mTrilinearFilter),
    INT_KEY("MaxAnisotropy", mMaxAnisotropy),
    BOOL_KEY("AllowZAccess", mAllowZAccess),
    BOOL_KEY("AllowTripleBuffering", mAllowTripleBuffering),
    FLOAT_KEY("DefaultGamma", mDefaultGamma),
    BOOL_KEY("DefaultSoftware", mDefaultSoftware),
    BOOL_KEY("CanBlendAtAll", mCanBlendAtAll),
    BOOL_KEY("ForceColorKey", mForceColorKey),
    SHADER_KEY("ShaderTex", kShaderTex),
    SHADER_KEY("ShaderTexModDiffuse", kShaderTexModDiffuse),
    SHADER_KEY("ShaderTexMod2xDiffuse", kShaderTexMod2xDiffuse),
    SHADER_KEY("ShaderTexModTex", kShaderTexModTex),
    SHADER_KEY("ShaderTexMod2xTex", kShaderTexMod2xTex),
    INT_KEY("FrameBufferMBs", mFrameBufferMBs),
    BOOL_KEY("DefaultIncRendering", mDefaultIncRendering),
};
#undef BOOL_KEY
#undef UINT_KEY
#undef INT_KEY
#undef FLOAT_KEY
#undef SHADER_KEY

// The format must take exactly two strings; without an engine the message is dropped.
void Log(const char* format, const char* a, const char* b) {
    if (Ventrix* engine = GetEngine())
        engine->Log(format, a, b);
}

// The engine's integer conversion takes any text; a correction that is not a number is refused.
bool IsIntegerText(const char* text) {
    while (*text == ' ' || *text == '\t')
        ++text;
    if (*text == '-' || *text == '+')
        ++text;
    // The prefix is looked for after the sign, so "-0x1F" counts as an integer.
    const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (hex)
        text += 2;
    int digits = 0;
    // In "12ab" the 'a' is a hex digit in a decimal number and is refused at once; in "12q" the
    // loop merely stops at 'q' and the final test refuses it.
    for (; std::isxdigit(static_cast<unsigned char>(*text)); ++text, ++digits)
        if (!hex && !std::isdigit(static_cast<unsigned char>(*text)))
            return false;
    while (*text == ' ' || *text == '\t')
        ++text;
    // The digit count rejects "", "-" and "0x", which have nothing left over but hold no number.
    return digits > 0 && *text == '\0';
}

// Converts into a local first and writes the record only on success, so a refused value leaves the
// field as it was.
bool StoreValue(const GHardwareKey& key, GRenderDevice& record, const char* text) {
    switch (key.type) {
    case GHardwareKey::kBool: {
        bool value = false;
        if (!StringToBool(text, value))
            return false;
        // This test has to come first: boolField is null in shader rows.
        if (key.shader >= 0)
            record.mShaders[key.shader].valid = value;
        else
            record.*key.boolField = value;
        return true;
    }
    case GHardwareKey::kUnsigned: {
        std::uint32_t value = 0;
        if (!IsIntegerText(text) || !StringToUnsigned(text, value))
            return false;
        record.*key.unsignedField = value;
        return true;
    }
    case GHardwareKey::kInt: {
        std::int32_t value = 0;
        if (!IsIntegerText(text) || !StringToInt(text, value))
            return false;
        record.*key.intField = value;
        return true;
    }
    case GHardwareKey::kFloat: {
        float value = 0.0f;
        if (!StringToFloat(text, value))
            return false;
        record.*key.floatField = value;
        return true;
    }
    }
    return false;
}

// Both ends are inclusive. The default spans all 32-bit values, so a field the pattern never
// reaches accepts anything.
struct Range {
    std::uint32_t low = 0;
    std::uint32_t high = 0xFFFFFFFFu;
};

// Reads a decimal run, saturating rather than wrapping on absurd lengths.
std::uint32_t ReadNumber(const char*& p) {
    // The clamp after every digit keeps the value within 32 bits, so the next multiplication by
    // ten cannot overflow 64. "4294967296" gives 4294967295.
    std::uint64_t value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + static_cast<std::uint32_t>(*p - '0');
        if (value > 0xFFFFFFFFull)
            value = 0xFFFFFFFFull;
        ++p;
    }
    return static_cast<std::uint32_t>(value);
}

// Logs the pattern and, on a second line, a caret under the offending character. The indent must
// equal the length of the message before its %s: 17 for "Number expected: ", 20 for "Separator
// expected: ".
void LogPatternError(const char* message, const char* pattern, std::size_t offset, int indent) {
    Ventrix* engine = GetEngine();
    if (!engine)
        return;
    engine->Log(message, pattern);
    // The width argument of %*s must be an int, and the cap keeps the padding bounded for very
    // long patterns.
    const int column = static_cast<int>(std::min<std::size_t>(offset, 4096));
    engine->Log("%*s%*s^", indent, "", column, "");
}

} // namespace

GDeviceIdentity MakeDeviceIdentity(const plat::DeviceIdentifier& id) {
    GDeviceIdentity identity;
    identity.values[0] = id.vendorId;
    identity.values[1] = id.deviceId;
    identity.values[2] = id.subSysId;
    identity.values[3] = id.revision;
    // Each version word packs two 16-bit parts, the higher one first: 0x0004000E becomes 4 and 14.
    identity.values[4] = id.versionHigh >> 16;
    identity.values[5] = id.versionHigh & 0xFFFF;
    identity.values[6] = id.versionLow >> 16;
    identity.values[7] = id.versionLow & 0xFFFF;
    return identity;
}

const GHardwareKey* FindHardwareKey(const char* key) {
    if (!key)
        return nullptr;
    for (const GHardwareKey& row : kKeys)
        if (strcasecmp(row.name, key) == 0)
            return &row;
    return nullptr;
}

int GetHardwareKeyCount() {
    return static_cast<int>(sizeof kKeys / sizeof kKeys[0]);
}

// Reads up to eight fields into ranges, then compares. In "5, 16-32, ?, -9" the first field must
// be 5, the second 16 to 32, the third may be anything and the fourth 0 to 9; the remaining four
// are unrestricted. A null or empty pattern therefore matches every device.
bool MatchDevicePattern(const GDeviceIdentity& identity, const char* pattern) {
    Range fields[8];
    if (!pattern)
        pattern = "";
    int field = 0;
    bool atFieldStart = true;
    bool upperNext = false;
    // The field limit also guards the array: text after the eighth field is ignored.
    for (const char* p = pattern; *p && field < 8;) {
        if (*p == ' ' || *p == '\t') {
            ++p;
            continue;
        }
        if (atFieldStart) {
            if (*p == '?') {
                fields[field] = Range{};
                atFieldStart = false;
                ++p;
            } else if (*p >= '0' && *p <= '9') {
                const std::uint32_t n = ReadNumber(p);
                if (upperNext) {
                    // The lower end was set before the hyphen: for "16-32" the 16 first made the
                    // range 16 to 16, and now only its top moves to 32.
                    fields[field].high = n;
                } else {
                    fields[field].low = n;
                    fields[field].high = n;
                }
                upperNext = false;
                atFieldStart = false;
            } else if (*p == '-') {
                // A leading hyphen leaves the lower end open, so "-9" means 0 to 9.
                fields[field].low = 0;
                upperNext = true;
                ++p;
            } else {
                // The character is reported and skipped without leaving the field. An empty field
                // is thus no wildcard: in "1,,2" the second comma is skipped and the 2 goes to the
                // second field.
                LogPatternError("Number expected: %s", pattern,
                                static_cast<std::size_t>(p - pattern), 17);
                ++p;
            }
            continue;
        }
        // Two slashes begin a trailing remark, but only after a field's value; where a number is
        // due they are reported like other stray characters.
        if (*p == '/' && p[1] == '/')
            break;
        if (*p == ',' || *p == '.') {
            ++field;
            atFieldStart = true;
            upperNext = false;
            ++p;
        } else if (*p == '-') {
            // The next number is the upper end of this field.
            atFieldStart = true;
            upperNext = true;
            ++p;
        } else {
            LogPatternError("Separator expected: %s", pattern,
                            static_cast<std::size_t>(p - pattern), 20);
            ++p;
        }
    }
    // Syntax errors do not fail the match by themselves; the ranges gathered so far decide.
    for (int i = 0; i < 8; ++i)
        if (identity.values[i] < fields[i].low || identity.values[i] > fields[i].high)
            return false;
    return true;
}

namespace {

// Walks the keys of each section in iteration order, so an INCLUDE affects only the keys that come
// after it. Several INCLUDE lines are alternatives: one match is enough.
void ApplyParsed(const GDeviceIdentity& identity, GRenderDevice& record, const char* fileName,
                 GConfigFile& file, int pass) {
    GConfigFile::SectionIter section;
    for (const char* name = file.GetFirstSection(section); name;
         name = file.GetNextSection(section)) {
        file.SetCurrentSection(section);
        // Reset for each section, so a section without a matching INCLUDE changes nothing.
        bool applies = false;
        GConfigFile::KeyIter it;
        for (const char* key = file.GetFirstKey(it); key; key = file.GetNextKey(it)) {
            const char* value = it->value ? it->value->c_str() : nullptr;
            if (strcasecmp(key, "INCLUDE") == 0) {
                // An INCLUDE without a value becomes the empty pattern and so accepts every
                // device.
                if (MatchDevicePattern(identity, value ? value : ""))
                    applies = true;
                continue;
            }
            if (strcasecmp(key, "EXCLUDE") == 0) {
                // Leaves only this section; values it stored before the EXCLUDE stay in the
                // record.
                if (MatchDevicePattern(identity, value ? value : ""))
                    break;
                continue;
            }
            const GHardwareKey* row = FindHardwareKey(key);
            if (!row) {
                Log("Unrecognized key in %s: %s", fileName, key);
                continue;
            }
            if (!value || !*value) {
                Log("Missing value for key %s in %s", key, fileName);
                continue;
            }
            // Tested after the key and value checks, so unknown keys and missing values are
            // reported even in sections meant for other devices.
            if (!applies)
                continue;
            // The pass number affects only this message; values are stored on every pass.
            if (pass == 1)
                if (Ventrix* engine = GetEngine())
                    engine->LogError("OVERRIDE: Forcing %s to %s", key, value);
            if (!StoreValue(*row, record, value))
                Log("%s had bad value: %s", key, value);
        }
    }
}

} // namespace

void ApplyHardwareConfigText(const GDeviceIdentity& identity, GRenderDevice& record,
                             const char* fileName, std::string_view text, int pass) {
    // Nothing here looks for a file on disk; the text comes from the caller, and the name also
    // labels the messages.
    GConfigFile file(fileName);
    file.ParseText(text);
    ApplyParsed(identity, record, fileName, file, pass);
}

void ApplyHardwareConfigFile(const GDeviceIdentity& identity, GRenderDevice& record,
                             const char* fileName, int pass) {
    GConfigFile file(fileName);
    // The manager is checked before it is used, and a file that does not exist is never asked to
    // load. Either way the return is silent, so both files are optional.
    if (!gFileMgr || !gFileMgr->Exists(fileName) || !file.Load())
        return;
    ApplyParsed(identity, record, fileName, file, pass);
}

void LoadHardwareConfig(GRenderDevice& record, const plat::DisplayDevice& display, int pass) {
    plat::DeviceIdentifier id;
    display.GetDeviceIdentifier(id);
    const GDeviceIdentity identity = MakeDeviceIdentity(id);
    ApplyHardwareConfigFile(identity, record, "HARDWARE.CFG", pass);
    // Applied second, so its values replace those the first file set for the same keys; fields it
    // does not mention keep theirs.
    ApplyHardwareConfigFile(identity, record, "LOCALHW.CFG", pass);
}
