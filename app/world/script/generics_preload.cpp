// Preloading files by their kind, for the preload pass of scripts: what a later command needs
// is read while the player still looks at the previous picture.
#include "app/anim/autoscript.h"
#include "app/world/script/generics.h"
#include "app/world/script/vexil_engine.h"
#include "engine/core/ventrix.h"
#include "engine/render/scene_ops.h"
#include "engine/render/texture_table.h"
#include "engine/storage/file_mgr.h"

#include <algorithm>
#include <array>
#include <string>
#include <strings.h>

namespace {
// Opens the file and touches its first `length` bytes (the whole file for -1), so that the
// file manager has read them.
int TouchFile(const std::string& name, int32_t length) {
    if (gFileMgr == nullptr)
        return 1;
    uint32_t file = 0;
    gFileMgr->Open(file, name.c_str(), GFileMgr::kModeRead);
    if (file == 0)
        return 1;
    // A mapping may not reach past the file's end: a file shorter than the length asked for is
    // mapped whole. An empty file is there with nothing to read.
    const int32_t size = gFileMgr->GetSize(file);
    if (size == 0) {
        gFileMgr->Close(file);
        return 0;
    }
    uint32_t region = 0;
    gFileMgr->MapRegion(region, file, 0, size > 0 && length > 0 ? std::min(size, length) : length);
    int result = 1;
    if (region != 0) {
        int32_t size = 0;
        gFileMgr->GetRegionData(region, &size);
        if (size > 0)
            gFileMgr->TouchRegion(region, 0, std::min(size, length > 0 ? length : size));
        result = 0;
        gFileMgr->CloseRegion(region);
    }
    gFileMgr->Close(file);
    return result;
}

constexpr int32_t kWholeFileLimit = 524288;

std::string Stem(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

using PreloadFn = int (*)(Generics&, const std::string& name, const std::string& function);

struct Row {
    const char* extension;
    PreloadFn action;
};

int FirstByte(Generics&, const std::string& name, const std::string&) {
    return TouchFile(name, 1);
}
int WholeFile(Generics&, const std::string& name, const std::string&) {
    return TouchFile(name, kWholeFileLimit);
}
int Animation(const std::string& name, int kind) {
    if (Ventrix* engine = GetEngine())
        engine->LoadAnimation(Stem(name).c_str(), kind, true);
    return 0;
}
int AnimationPlain(Generics&, const std::string& name, const std::string&) {
    return Animation(name, -1);
}
int AnimationMom(Generics&, const std::string& name, const std::string&) {
    return Animation(name, 1);
}
int AnimationYak(Generics&, const std::string& name, const std::string&) {
    return Animation(name, 2);
}
int Model(Generics&, const std::string& name, const std::string&) {
    if (Ventrix* engine = GetEngine())
        engine->LoadModel(Stem(name).c_str(), 0, true);
    return 0;
}
// A texture or a scene is made and loaded into the engine's tables, where the stage that
// asks for it by name finds it; nothing locks it, so the tables may let it go as ever.
int TextureFile(Generics&, const std::string& name, const std::string&) {
    if (Ventrix* engine = GetEngine())
        render::LoadTexture(*engine, Stem(name).c_str(), true);
    return 0;
}
int SceneFile(Generics&, const std::string& name, const std::string&) {
    if (Ventrix* engine = GetEngine())
        render::LoadScene(*engine, Stem(name).c_str(), nullptr, true);
    return 0;
}
int Program(Generics& g, const std::string& name, const std::string& function) {
    VexilEngine* vexil = g.GetVexilEngine();
    if (vexil == nullptr)
        return 1;
    const int handle = vexil->LoadProgram(name.c_str());
    if (handle == -1)
        return 1;
    if (!function.empty() && !vexil->PreloadFunction(handle, function.c_str()))
        return 1;
    return 0;
}
int Autoscript(Generics&, const std::string& name, const std::string&) {
    AutoScript script(static_cast<AnimProp*>(nullptr));
    return script.Load(name.c_str(), true) ? 0 : 1;
}
int Nothing(Generics&, const std::string&, const std::string&) {
    return 0;
}

// Sorted by extension, without regard to case; searched by halves.
constexpr std::array<Row, 21> kRows{{
    {".act", &FirstByte},    {".anm", &AnimationPlain},
    {".avi", &Nothing},      {".bik", &Nothing},
    {".bmp", &WholeFile},    {".bsp", &WholeFile},
    {".cfg", &WholeFile},    {".gas", &Autoscript},
    {".mod", &Model},        {".mom", &AnimationMom},
    {".mov", &Nothing},      {".mul", &TextureFile},
    {".scn", &SceneFile},    {".stk", &WholeFile},
    {".tq5", &WholeFile},    {".vrn", &Nothing},
    {".vxl", &Program},      {".wav", &FirstByte},
    {".yak", &AnimationYak}, {"", nullptr},
    {"", nullptr},
}};
constexpr std::size_t kRowCount = 19;
} // namespace

int Generics::Preload(const char* fileName, const char* function) {
    if (fileName == nullptr || gFileMgr == nullptr || !gFileMgr->Exists(fileName))
        return 1;
    const std::string name = fileName;
    const auto dot = name.rfind('.');
    const auto slash = name.find_last_of("/\\");
    const std::string extension =
        dot == std::string::npos || (slash != std::string::npos && slash > dot) ? std::string()
                                                                                : name.substr(dot);
    const auto end = kRows.begin() + kRowCount;
    const auto row =
        std::lower_bound(kRows.begin(), end, extension, [](const Row& r, const std::string& e) {
            return strcasecmp(r.extension, e.c_str()) < 0;
        });
    const std::string fn = function != nullptr ? function : "";
    if (row == end || strcasecmp(row->extension, extension.c_str()) != 0)
        return TouchFile(name, 1);
    return row->action(*this, name, fn);
}

int Generics::Preload(int, const char* fileName) {
    return Preload(fileName, static_cast<const char*>(nullptr));
}

int Generics::PreloadVexil(int, const char* file, const char* function) {
    if (file == nullptr || *file == '\0')
        return 1;
    std::string name = file;
    if (name.size() < 4 || strcasecmp(name.c_str() + name.size() - 4, ".vxl") != 0)
        name += ".vxl";
    std::string fn = function != nullptr ? function : "";
    if (!fn.empty() && fn.back() != '$')
        fn += '$';
    return Preload(name.c_str(), fn.c_str());
}

int Generics::PreloadEntireVexilFile(const char* file) {
    if (mVexil == nullptr || file == nullptr)
        return 1;
    const int handle = mVexil->LoadProgram(file);
    if (handle == -1)
        return 1;
    int result = 0;
    for (int i = 0; i < mVexil->GetExportCount(handle); ++i)
        if (!mVexil->PreloadFunction(handle, mVexil->GetExportName(handle, i)))
            result = 1;
    return result;
}
