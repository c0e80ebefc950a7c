/*
 * Fills a record with facts from the platform layer and shares it through one pointer that this
 * code never frees; while the pointer is null, the machine name for logs comes straight from the
 * platform.
 */
#include "engine/core/system_info.h"

#include "platform/os/process.h"

#include <cstring>
#include <string>

namespace {
GSystemInfo* gSystemInfo = nullptr;

void CopyName(char (&out)[32], const std::string& value, const char* fallback) {
    const std::string& source = value.empty() ? std::string(fallback) : value;
    std::strncpy(out, source.c_str(), sizeof out - 1);
    // strncpy writes no NUL when the name fills all 31 characters it may copy.
    out[sizeof out - 1] = '\0';
}
} // namespace

void BuildSystemInfo(GSystemInfo& info) {
    CopyName(info.m_MachineName, plat::GetMachineName(), "(unknown machine)");
    CopyName(info.m_UserName, plat::GetUserName(), "(unknown user)");
    info.m_ProcessorCount = plat::GetProcessorCount();
    info.m_OsFamily = kOsFamilyLinux;
    const auto memory = plat::GetPhysicalMemory();
    info.m_PhysicalMemory = memory > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<unsigned>(memory);
}

GSystemInfo* GetSystemInfo() {
    return gSystemInfo;
}
void SetSystemInfo(GSystemInfo* info) {
    gSystemInfo = info;
}

const char* GetMachineNameForLogs() {
    // Kept per thread so the returned pointer outlives the call; this thread's next call may
    // change it.
    static thread_local std::string name;
    if (gSystemInfo)
        return gSystemInfo->m_MachineName;
    name = plat::GetMachineName();
    if (name.empty())
        name = "(unknown machine)";
    return name.c_str();
}
