#include "engine/storage/file_input_stream.h"

#include "engine/storage/file_mgr.h"

int32_t GFileInputStream::Read(void* buffer, int32_t size, int32_t count) {
    return gFileMgr ? gFileMgr->Read(mFile, buffer, size, count) : 0;
}

int32_t GFileInputStream::ReadLine(char* buffer, int32_t bufferSize) {
    return gFileMgr ? gFileMgr->ReadLine(mFile, buffer, bufferSize) : 0;
}

int32_t GFileInputStream::Seek(int32_t offset, int32_t origin) {
    return gFileMgr ? gFileMgr->Seek(mFile, offset, origin) : -1;
}

int32_t GFileInputStream::GetSize() {
    return gFileMgr ? gFileMgr->GetSize(mFile) : -1;
}

int32_t GFileInputStream::Tell() {
    return gFileMgr ? gFileMgr->Tell(mFile) : -1;
}
