#include "engine/storage/file_mgr.h"

#include "engine/core/runtime_class.h"
#include "engine/storage/file_mgrs_made.h"

#include <atomic>

GFileMgr* gFileMgr = nullptr;

namespace {
std::atomic<std::uint64_t> gMade{0};
} // namespace

std::uint64_t FileMgrsMade() {
    return gMade.load();
}

GRuntimeClass GFileMgr::sRuntimeClass("GFileMgr", 1, sizeof(GFileMgr), 10, nullptr, nullptr,
                                      nullptr, 0, nullptr);

GFileMgr::GFileMgr() {
    ++gMade;
    sRuntimeClass.AddInstance(this);
}

GFileMgr::~GFileMgr() {
    sRuntimeClass.RemoveInstance(this);
}

GInstanceRecord* GFileMgr::GetInstanceRecord() const {
    return GetRuntimeClass()->FindInstance(this);
}

int32_t GFileMgr::GetSize(uint32_t file) {
    int32_t here = Tell(file);
    Seek(file, 0, kSeekEnd);
    int32_t size = Tell(file);
    Seek(file, here, kSeekBegin);
    return size;
}

int32_t GFileMgr::Rewind(uint32_t file) {
    return Seek(file, 0, kSeekBegin);
}

bool GFileMgr::Exists(const char* name) {
    char path[1];
    return FindFile(name, path, sizeof path);
}

bool GFileMgr::IsAvailable(const char* name) {
    return Exists(name);
}
