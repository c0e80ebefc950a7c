// The animation file: bracketed sections of counted, comma-separated event lines. The
// engine reads nine sections; a subclass reads its own through the three hooks.
#include "engine/core/file_origin.h"
#include "engine/core/line_reader.h"
#include "engine/core/string_utils.h"
#include "engine/core/ventrix.h"
#include "engine/render/anim_ops.h"
#include "engine/render/animation.h"
#include "engine/render/model.h"
#include "engine/render/model_ops.h"
#include "engine/render/render_error.h"
#include "engine/storage/file_line_source.h"
#include "engine/storage/file_mgr.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace render {

namespace {

// Notification lines may be this long; every other line is far shorter.
constexpr int kLineSize = 6000;
constexpr std::size_t kTokenLength = 79;
// Stands in for a sound's minimum or maximum distance when its line gives none.
constexpr float kNoDistance = 1000000000.0f;
// Degrees to radians, pi / 180: 90 degrees become about 1.5708.
constexpr float kDegrees = 0.017453292f;

// The next line that holds anything: trimmed, "//" comments cut, every physical line counted.
bool NextLine(LineSource& source, std::vector<char>& buffer, int& counter, const char*& text) {
    for (;;) {
        buffer[0] = '\0';
        if (!source.ReadLine(buffer.data(), static_cast<int>(buffer.size())))
            return false;
        // The last byte is forced to zero so that the string searches below stay inside the buffer
        // however full ReadLine left it.
        buffer.back() = '\0';
        // Counted before the blank test, so the number in an error message matches the line in the
        // file.
        ++counter;
        char* line = buffer.data();
        // The cut is made at the first "//" wherever it stands, even inside a name or a note. It
        // precedes the trimming so that blanks before a comment go as well: "  5,walk  // x"
        // becomes "5,walk".
        if (char* comment = std::strstr(line, "//"))
            *comment = '\0';
        while (*line != '\0' && std::isspace(static_cast<unsigned char>(*line)))
            ++line;
        std::size_t n = std::strlen(line);
        while (n > 0 && std::isspace(static_cast<unsigned char>(line[n - 1])))
            line[--n] = '\0';
        if (*line == '\0')
            continue;
        // The result points into the shared buffer and is overwritten by the next call, so
        // whatever must last longer has to be copied.
        text = line;
        return true;
    }
}

// Comma-separated fields of one line.
class Fields {
public:
    // A null m_Pos means the last field was taken, which differs from standing at an empty one:
    // after the "a" of "a," one more Text call succeeds with an empty string, and the next fails.
    explicit Fields(const char* text) : m_Pos(text) {}
    bool AtEnd() const { return m_Pos == nullptr; }
    // What follows the last comma taken, untouched.
    const char* Rest() const { return m_Pos != nullptr ? m_Pos : ""; }

    // A text field: leading white space skipped, at most 79 characters kept.
    bool Text(std::string& out) {
        if (m_Pos == nullptr)
            return false;
        const char* p = m_Pos;
        while (*p == ' ' || *p == '\t')
            ++p;
        const char* comma = std::strchr(p, ',');
        const std::size_t n =
            comma != nullptr ? static_cast<std::size_t>(comma - p) : std::strlen(p);
        // A long field is cut, but the position still moves past its comma, so the fields after it
        // are read correctly. Blanks before the comma stay in the field.
        out.assign(p, std::min(n, kTokenLength));
        m_Pos = comma != nullptr ? comma + 1 : nullptr;
        return true;
    }
    bool Int(int& out) {
        std::string t;
        // The field is used up even when it is refused. The first character must be a digit or a
        // minus, so "+5" fails, while "12abc" gives 12 because what follows the number is not
        // looked at.
        if (!Text(t) || t.empty() ||
            !(std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '-'))
            return false;
        // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
        // spoil a good number.
        errno = 0;
        char* end = nullptr;
        const long v = std::strtol(t.c_str(), &end, 10);
        // ERANGE catches overflow where long has 32 bits, and the limits catch it where long is
        // wider. The lowest int, -2147483648, is refused too.
        if (end == t.c_str() || errno == ERANGE || v < -2147483647L || v > 2147483647L)
            return false;
        out = static_cast<int>(v);
        return true;
    }
    bool Float(float& out) {
        std::string t;
        if (!Text(t))
            return false;
        char* end = nullptr;
        const float v = std::strtof(t.c_str(), &end);
        // On failure the output keeps its value, which Sound relies on for its default distances.
        if (end == t.c_str())
            return false;
        out = v;
        return true;
    }
    // Whether the character right after the last comma taken is a digit.
    bool NextStartsWithDigit() const {
        // Nothing is taken and no blank is skipped: "1" passes, but " 1" and "-1" do not.
        return m_Pos != nullptr && std::isdigit(static_cast<unsigned char>(*m_Pos));
    }

private:
    const char* m_Pos;
};

} // namespace

// Reads one file into an animation; a class so that the sections share the line state.
class GAnimationReader {
public:
    // The animation, source and path are held by reference or pointer and must outlive the reader.
    // One buffer serves every line.
    GAnimationReader(GAnimation& animation, LineSource& source, const char* path)
        : m_Animation(animation), m_Source(source), m_Path(path), m_Buffer(kLineSize) {}

    int Run(bool headerOnly);

private:
    using Parser = int (GAnimationReader::*)(Fields&);
    int ReadCounted(Parser parser);
    bool Frame(Fields& f, int& frame) const {
        // The upper bound comes from [HEADER], so that section must precede those with frames:
        // while m_NumFrames is 0 every frame is refused, and with 10 frames 0 to 9 pass.
        return f.Int(frame) && frame >= 0 && frame < m_Animation.m_NumFrames;
    }
    int Header();
    int Action(Fields& f);
    int MeshVisibility(Fields& f);
    int MeshTexture(Fields& f);
    int Morph(Fields& f);
    int SceneVisibility(Fields& f);
    int SceneTexture(Fields& f);
    int Sound(Fields& f);
    int Note(Fields& f);
    GModelHandle ModelByName(const std::string& name) const {
        Ventrix* engine = GetEngine();
        // The false asks for the model's handle without loading it.
        return engine != nullptr ? engine->LoadModel(name.c_str(), -1, false) : 0;
    }

    GAnimation& m_Animation;
    LineSource& m_Source;
    const char* m_Path;
    std::vector<char> m_Buffer;
    // Passed by reference to NextLine and to a subclass's ReadSection, so the count runs on
    // through all sections.
    int m_Line = 0;
    bool m_SkipActions = false;
};

// Each pass takes one line as a section name and lets that section's reader consume its own lines
// from the same source. The result returned is that of the last section read, or kReadDone when
// there was none.
int GAnimationReader::Run(bool headerOnly) {
    int result = kReadDone;
    bool quiet = false;
    int handled = 0;
    const char* line = nullptr;
    // The header-only limit is tested before NextLine, so nothing more is read once four sections
    // are done.
    while ((!headerOnly || handled < 4) && NextLine(m_Source, m_Buffer, m_Line, line)) {
        std::string section;
        // The name is copied out because the section readers reuse the buffer it came from.
        Fields(line).Text(section);
        const char* name = section.c_str();
        if (StrCompareNoCase(name, "[HEADER]") == 0) {
            result = Header();
        } else if (StrCompareNoCase(name, "[ACTIONS]") == 0) {
            // Decided once as the section starts: if the animation already has actions, the lines
            // are still checked and counted but add nothing.
            m_SkipActions = !m_Animation.GetModelActions().empty();
            result = ReadCounted(&GAnimationReader::Action);
        } else if (StrCompareNoCase(name, "[MVISIBILITY]") == 0) {
            result = ReadCounted(&GAnimationReader::MeshVisibility);
        } else if (StrCompareNoCase(name, "[MTEXTURES]") == 0) {
            result = ReadCounted(&GAnimationReader::MeshTexture);
        } else if (headerOnly) {
            // The count and event lines of a skipped section pass through here too, one by one,
            // until a known name turns up. None of them adds to handled.
            continue; // only the sections above count
        } else if (StrCompareNoCase(name, "[MORPHS]") == 0) {
            result = ReadCounted(&GAnimationReader::Morph);
        } else if (StrCompareNoCase(name, "[SVISIBILITY]") == 0) {
            result = ReadCounted(&GAnimationReader::SceneVisibility);
        } else if (StrCompareNoCase(name, "[STEXTURES]") == 0) {
            result = ReadCounted(&GAnimationReader::SceneTexture);
        } else if (StrCompareNoCase(name, "[SOUNDS]") == 0) {
            result = ReadCounted(&GAnimationReader::Sound);
        } else if (StrCompareNoCase(name, "[NOTIFY]") == 0) {
            result = ReadCounted(&GAnimationReader::Note);
        } else {
            // Zero means the subclass reads the section, 1 means it is ignored without a word, and
            // any other value means it is logged.
            const int kind = m_Animation.ClassifySection(name);
            if (kind == 0) {
                quiet = false;
                result = m_Animation.ReadSection(m_Source, m_Line, name);
            } else {
                if (kind != 1 && !quiet)
                    LogRenderProblem("Unrecognized section found at %s, line %d. Ignoring...",
                                     m_Path, m_Line);
                // The lines inside an ignored section come back to this branch as if they were
                // names; the switch keeps each of them from being logged.
                quiet = true;
                continue;
            }
        }
        ++handled;
        // Any other result, kReadDoneSkip included, ends just that section and the loop goes on to
        // the next.
        if (result == kReadError || result == kReadFatal || result < 0)
            break;
    }
    // m_Line is the last line taken, so the message points at the line that failed. An ordinary
    // error is reported, while a fatal or negative result goes to RaiseFileError.
    if (result == kReadError)
        ReportRenderError("Error reading %s, line %d%s", m_Path, m_Line,
                          FoundFileNote(m_Path).c_str());
    else if (result == kReadFatal || result < 0)
        RaiseFileError("Error reading %s, line %d%s", m_Path, m_Line,
                       FoundFileNote(m_Path).c_str());
    return result;
}

int GAnimationReader::Header() {
    const char* line = nullptr;
    if (!NextLine(m_Source, m_Buffer, m_Line, line))
        return kReadError;
    int frames = 0;
    Fields f(line);
    // Fewer than two frames is an error, and m_NumFrames then keeps its former value.
    if (!f.Int(frames) || frames < 2)
        return kReadError;
    m_Animation.m_NumFrames = frames;
    return kReadDone;
}

int GAnimationReader::ReadCounted(Parser parser) {
    const char* line = nullptr;
    if (!NextLine(m_Source, m_Buffer, m_Line, line))
        return kReadError;
    int count = 0;
    Fields counter(line);
    // A count of 0 is valid and leaves the section empty. Blank and comment lines are not counted,
    // since NextLine passes over them.
    if (!counter.Int(count) || count < 0)
        return kReadError;
    for (int i = 0; i < count; ++i) {
        // A section cut short by the end of the file is damaged.
        if (!NextLine(m_Source, m_Buffer, m_Line, line))
            return kReadError;
        Fields f(line);
        const int result = (this->*parser)(f);
        if (result != kReadDone)
            return result;
    }
    return kReadDone;
}

int GAnimationReader::Action(Fields& f) {
    int frame = 0;
    std::string action;
    if (!Frame(f, frame) || !f.Text(action) || action.empty())
        return kReadError;
    if (m_SkipActions)
        return kReadDone;
    const char* rest = f.Rest();
    // The word must be the whole rest of the line, directly after the comma, because Rest skips no
    // blanks.
    if (!f.AtEnd() && StrCompareNoCase(rest, "ABSOLUTE") == 0) {
        m_Animation.AddModelActionNow(frame, action.c_str(), nullptr, true);
        return kReadDone;
    }
    float v[8];
    int read = 0;
    while (read < 8 && f.Float(v[read]))
        ++read;
    // Up to two numbers are ignored and give a plain action; 3 to 7 are a broken set and an error;
    // 8 give a placement.
    if (read < 3) {
        m_Animation.AddModelActionNow(frame, action.c_str(), nullptr, false);
        return kReadDone;
    }
    if (read < 8)
        return kReadError;
    // The file's second and third components are the engine's third and second.
    GMatrix base;
    // The first four numbers are the start position and angle, the last four the target's. For
    // 10,20,0,0,30,40,0,90 the calls are a shift by (-10, 0, -20), a turn of 90 - 0 degrees and a
    // shift by (30, 0, 40). The turn must stay between the shifts, or it would act about another
    // point.
    base.Translate(GVector3(-v[0], -v[2], -v[1]));
    base.RotateY((v[7] - v[3]) * kDegrees);
    base.Translate(GVector3(v[4], v[6], v[5]));
    m_Animation.AddModelActionNow(frame, action.c_str(), &base, true);
    return kReadDone;
}

int GAnimationReader::MeshVisibility(Fields& f) {
    int frame = 0;
    std::string name;
    if (!Frame(f, frame) || !f.Text(name))
        return kReadError;
    const GModelHandle handle = ModelByName(name);
    Ventrix* engine = GetEngine();
    GModel* model = engine != nullptr ? GetModel(*engine, handle) : nullptr;
    // -1 stands for a mesh or group the line does not give: "0,house,on" leaves both at -1, while
    // "0,house,2,1,on" gives mesh 2 and group 1.
    int mesh = -1;
    int group = -1;
    if (f.NextStartsWithDigit()) {
        // The mesh number can be checked only against a model, so a line that names a mesh fails
        // when the model is not found. A line without one is still accepted.
        if (!f.Int(mesh) || model == nullptr || mesh >= model->GetMeshCount())
            return kReadError;
        if (f.NextStartsWithDigit() && (!f.Int(group) || group >= model->GetGroupCount(mesh)))
            return kReadError;
    }
    std::string word;
    if (!f.Text(word))
        return kReadError;
    bool visible;
    if (StrCompareNoCase(word.c_str(), "on") == 0)
        visible = true;
    else if (StrCompareNoCase(word.c_str(), "off") == 0)
        visible = false;
    else
        return kReadError;
    m_Animation.AddEvent(new GMeshVisibilityEvent(frame, handle, mesh, group, visible));
    return kReadDone;
}

int GAnimationReader::MeshTexture(Fields& f) {
    int frame = 0, mesh = 0, group = 0;
    std::string name, texture;
    if (!Frame(f, frame) || !f.Text(name) || !f.Int(mesh) || !f.Int(group) || !f.Text(texture) ||
        texture.empty())
        return kReadError;
    // LoadTexture may answer 0 when no hook is set; the event is added all the same.
    m_Animation.AddEvent(
        new GMeshTextureEvent(frame, ModelByName(name), mesh, group, LoadTexture(texture.c_str())));
    return kReadDone;
}

int GAnimationReader::Morph(Fields& f) {
    int frame = 0, target = 0, count = 0;
    std::string name;
    if (!Frame(f, frame) || !f.Text(name) || !f.Int(target) || !f.Int(count))
        return kReadError;
    Ventrix* engine = GetEngine();
    // The source is asked for without loading, so its file is not read in the middle of this one.
    const GAnimationHandle source =
        engine != nullptr ? engine->LoadAnimation(name.c_str(), -1, false) : 0;
    m_Animation.AddEvent(new GMorphEvent(frame, source, target, count));
    return kReadDone;
}

int GAnimationReader::SceneVisibility(Fields& f) {
    int frame = 0;
    std::string scene, model, word;
    if (!Frame(f, frame) || !f.Text(scene) || !f.Text(model) || !f.Text(word))
        return kReadError;
    const GSceneSeam& seam = RenderHooks().scenes;
    // Without a scene hook the event is still added, with scene handle 0.
    const GSceneHandle handle = seam.load != nullptr ? seam.load(scene.c_str()) : 0;
    // Just "off", in any case, hides the model; every other word shows it, unlike [MVISIBILITY],
    // which refuses words other than on and off.
    m_Animation.AddEvent(new GSceneVisibilityEvent(frame, handle, model.c_str(),
                                                   StrCompareNoCase(word.c_str(), "off") != 0));
    return kReadDone;
}

int GAnimationReader::SceneTexture(Fields& f) {
    int frame = 0;
    std::string scene, model, texture;
    // The model name may be empty, but the texture name may not.
    if (!Frame(f, frame) || !f.Text(scene) || !f.Text(model) || !f.Text(texture) || texture.empty())
        return kReadError;
    const GSceneSeam& seam = RenderHooks().scenes;
    const GSceneHandle handle = seam.load != nullptr ? seam.load(scene.c_str()) : 0;
    m_Animation.AddEvent(
        new GSceneTextureEvent(frame, handle, model.c_str(), LoadTexture(texture.c_str())));
    return kReadDone;
}

int GAnimationReader::Sound(Fields& f) {
    int frame = 0, volume = 0;
    std::string name;
    // Volume runs from 0 to 100, both included; anything outside fails the line.
    if (!Frame(f, frame) || !f.Text(name) || !f.Int(volume) || volume < 0 || volume > 100)
        return kReadError;
    // A placement holding a letter other than an exponent's is a model name.
    const char* rest = f.Rest();
    bool isModel = false;
    // Only the next field is scanned, and nothing is taken yet: "tree7" is a model, while "12.5"
    // and "1.5e3" are read as numbers.
    for (const char* p = rest; *p != '\0' && *p != ','; ++p)
        if (std::isalpha(static_cast<unsigned char>(*p)) && *p != 'e' && *p != 'E')
            isModel = true;
    GVector3 position;
    GModelHandle model = 0;
    bool is3D = false;
    float minDistance = kNoDistance, maxDistance = kNoDistance;
    if (isModel) {
        std::string modelName;
        f.Text(modelName);
        model = ModelByName(modelName);
        is3D = true;
    } else {
        float x, y, z;
        // All three numbers are needed for a placed sound; otherwise it stays without a position.
        // The last two change places, so 1,2,3 becomes (1, 3, 2).
        if (f.Float(x) && f.Float(y) && f.Float(z)) {
            position = GVector3(x, z, y);
            is3D = true;
        }
    }
    // The distances are optional and read in order, so a line with one number sets the minimum and
    // leaves the maximum at its default.
    if (is3D && f.Float(minDistance))
        f.Float(maxDistance);
    m_Animation.AddSound(frame, 0, name.c_str(), volume, is3D, position, model, minDistance,
                         maxDistance);
    return kReadDone;
}

int GAnimationReader::Note(Fields& f) {
    int frame = 0;
    if (!Frame(f, frame))
        return kReadError;
    // The rest is passed on whole, commas included: "5,wait, then go" gives the note "wait, then
    // go" at frame 5.
    m_Animation.AddNote(frame, f.Rest());
    return kReadDone;
}

// ---- the animation's side ----

// A subclass's section: a count line, then that many lines of a frame and the rest, each
// handed to ReadSectionLine.
int GAnimation::ReadSection(LineSource& source, int& lineCounter, const char* section) {
    // The section has its own buffer but shares the source and line counter with Run, which
    // carries on after the last line taken here.
    std::vector<char> buffer(kLineSize);
    const char* line = nullptr;
    int count = 0;
    if (!NextLine(source, buffer, lineCounter, line) || !Fields(line).Int(count) || count < 0)
        return kReadError;
    const std::string name = section;
    for (int i = 0; i < count; ++i) {
        if (!NextLine(source, buffer, lineCounter, line))
            return kReadError;
        Fields f(line);
        int frame = 0;
        // A frame with no comma after it is refused. "5," passes, and ReadSectionLine then gets an
        // empty text.
        if (!f.Int(frame) || frame < 0 || frame >= m_NumFrames || f.AtEnd())
            return kReadError;
        const int result = ReadSectionLine(frame, name.c_str(), f.Rest());
        if (result != kReadDone)
            return result;
    }
    return kReadDone;
}

std::uint32_t GAnimation::OpenFile(std::string& path) {
    if (gFileMgr == nullptr)
        return 0;
    // The path is an output as well: it ends up naming the file tried last, so messages speak of
    // the default file when that one was used.
    path = std::string(GetName()) + m_Extension;
    std::uint32_t file = 0;
    gFileMgr->Open(file, path.c_str(), GFileMgr::kModeRead);
    // A missing file is noted with the engine, then the default file of the same extension takes
    // its place. The answer is 0 only if that fails too.
    if (file == 0) {
        if (Ventrix* engine = GetEngine())
            engine->NoteMissingResource(GetTypeName(), path.c_str());
        path = "default" + m_Extension;
        gFileMgr->Open(file, path.c_str(), GFileMgr::kModeRead);
    }
    return file;
}

void GAnimation::LoadFile() {
    std::string path;
    const std::uint32_t file = OpenFile(path);
    if (file == 0)
        return;
    // What a header-only read left behind is read again in full.
    ClearEvents();
    // The bit is off while the file's events are added and is put back on both ways out, normal
    // and thrown. Since it is restored with an OR, an animation that did not have it does not gain
    // it.
    const int builtIn = m_Flags & kAnimBuiltIn;
    m_Flags &= ~kAnimBuiltIn;
    struct Closer {
        std::uint32_t file;
        ~Closer() {
            if (gFileMgr != nullptr)
                gFileMgr->Close(file);
        }
    } closer{file};
    // Declared after the closer, so it is destroyed first and the file is closed last, on a throw
    // as well.
    FileLineSource source(file);
    try {
        ReadFile(source, path.c_str());
    } catch (...) {
        m_Flags |= builtIn;
        throw;
    }
    m_Flags |= builtIn;
}

int GAnimation::ReadFile(LineSource& source, const char* path) {
    // A playing animation read again after a load keeps the switch its save gave it.
    if (!IsPlaying())
        SetInterpolation(RenderHooks().defaultInterpolation);
    GAnimationReader reader(*this, source, path != nullptr ? path : "");
    const int result = reader.Run(false);
    // Resources are loaded just for a reading that ended well; after an error the events stay
    // without this step.
    if (result == kReadDone || result == kReadDoneSkip)
        LoadEventResources();
    return result;
}

void GAnimation::ReadHeader() {
    std::string path;
    const std::uint32_t file = OpenFile(path);
    if (file == 0)
        return;
    struct Closer {
        std::uint32_t file;
        ~Closer() {
            if (gFileMgr != nullptr)
                gFileMgr->Close(file);
        }
    } closer{file};
    FileLineSource source(file);
    GAnimationReader reader(*this, source, path.c_str());
    // The result is not used, and event resources are not loaded. Visibility and texture events
    // added here stay until LoadFile clears them before its full reading.
    reader.Run(true);
}

} // namespace render
