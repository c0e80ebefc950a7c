#pragma once
// Names and reports of failed display, sound and 3D device results, and the installed
// version probe.
#include <cstdint>

// 0 (none or unusable), 1, 2, 3, 5 or 6.
int GetDirectXVersion();

// The standard name of the code, or null.
const char* GetDirectXErrorName(std::int32_t code);
// The name, or the code as "0x%8X". The text lives in a buffer of the calling thread, valid
// until that thread's next call.
const char* GetDirectXResultName(std::int32_t code);
// The report text of a failed code (per-thread buffer, overwritten by the thread's next call).
const char* FormatDirectXError(std::int32_t code, const char* file, int line);
// 0 for a success, DDERR_SURFACELOST (the frame step restores lost surfaces) and, without
// logging, when no engine exists; otherwise the report goes to the engine's error file and
// the code is returned; fatal raises the engine's fatal error.
std::int32_t CheckDirectXResult(std::int32_t code, const char* file, int line, bool fatal);
// A fixed-column text of the blend capability flags.
const char* DescribeBlendCaps(std::uint32_t caps, char* buffer, std::size_t size);

// The rows of the name table, for tests and tools: {code, name}, ended by a null name.
struct GDirectXErrorRow {
    std::int32_t code;
    const char* name;
};
const GDirectXErrorRow* GetDirectXErrorTable();
