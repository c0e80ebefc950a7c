/*
 * Closes handles and regions through gFileMgr; without a manager the number is simply zeroed.
 */
#include "engine/storage/file_handle.h"

#include "engine/storage/file_mgr.h"

void GFileHandle::Release() {
    if (mHandle != 0 && gFileMgr)
        gFileMgr->Close(mHandle);
    mHandle = 0;
}

void GFileRegion::Release() {
    if (mRegion != 0 && gFileMgr)
        gFileMgr->CloseRegion(mRegion);
    mRegion = 0;
}
