#pragma once
// Facts about the machine, gathered once at entry.

struct GSystemInfo {
    char m_MachineName[32] = {};
    char m_UserName[32] = {};
    int m_ProcessorCount = 1;
    // 1 Windows 95, 2 Windows 98, 3 NT 3/4, 4 NT 5; this port reports 4.
    int m_OsFamily = 0;
    // Bytes, saturated at 0xFFFFFFFF.
    unsigned m_PhysicalMemory = 0;
};

constexpr int kOsFamilyLinux = 4;

void BuildSystemInfo(GSystemInfo& info);
// The record of the running entry point, or null outside it.
GSystemInfo* GetSystemInfo();
void SetSystemInfo(GSystemInfo* info);
// The machine name as logs print it ("(unknown machine)" when unknown).
const char* GetMachineNameForLogs();
