/*
 * Turns display, sound and 3D result codes into text and decides which failures reach the engine's
 * log. CheckDirectXResult filters a code, has FormatDirectXError write the report and hands that
 * to the engine; the formatter looks in the name table first and takes the number apart only when
 * no row matches. Texts built here are returned as pointers into two buffers per thread, one for
 * bare results and one for reports, so a caller must copy a text it needs beyond the next call
 * that writes the same buffer.
 */
#include "engine/display/dx_errors.h"

#include "engine/core/ventrix.h"
#include "platform/display/d3d_codes.h"
#include "platform/display/dd_codes.h"
#include "platform/display/display_device.h"

#include <cstdio>
#include <cstring>

namespace {
// Per-thread text buffers: the mouse painter's thread reports through the same functions.
thread_local char tNameBuffer[16];
thread_local char tReportBuffer[512];
} // namespace

// Folds the probed number into the values the header promises: 4 counts as 3, anything above 6 as
// 6, and zero or a negative number as 0.
int GetDirectXVersion() {
    const int version = plat::ProbeDisplayVersion();
    switch (version) {
    case 1:
    case 2:
    case 3:
    case 5:
    case 6:
        return version;
    case 4:
        return 3;
    default:
        return version > 6 ? 6 : 0;
    }
}

const char* GetDirectXErrorName(std::int32_t code) {
    // The row with the null name ends the search; of two rows with the same code the first wins.
    for (const GDirectXErrorRow* row = GetDirectXErrorTable(); row->name; ++row)
        if (row->code == code)
            return row->name;
    return nullptr;
}

const char* GetDirectXResultName(std::int32_t code) {
    if (const char* name = GetDirectXErrorName(code))
        return name;
    std::snprintf(tNameBuffer, sizeof tNameBuffer, "0x%8X", static_cast<unsigned>(code));
    return tNameBuffer;
}

const char* FormatDirectXError(std::int32_t code, const char* file, int line) {
    if (const char* name = GetDirectXErrorName(code)) {
        if (file)
            std::snprintf(tReportBuffer, sizeof tReportBuffer, "DirectX error %s, file=%s, line=%d",
                          name, file, line);
        else
            std::snprintf(tReportBuffer, sizeof tReportBuffer, "DirectX error %s", name);
        return tReportBuffer;
    }
    // Unsigned, so the shift brings in no sign bits; the mask then keeps 13 bits. 0x887601C2 gives
    // 0x8876, then 0x876, which is DirectDraw, and its code part is 0x1C2.
    const unsigned value = static_cast<unsigned>(code);
    const unsigned facility = (value >> 16) & 0x1FFF;
    char facilityText[32];
    if (facility == 0x876)
        std::snprintf(facilityText, sizeof facilityText, "DirectDraw");
    else if (facility == 0x878)
        std::snprintf(facilityText, sizeof facilityText, "DirectSound");
    else
        std::snprintf(facilityText, sizeof facilityText, "Unknown (0x%X)", facility);
    char inner[128];
    std::snprintf(inner, sizeof inner, "severity='%s', facility='%s', code=0x%X",
                  code < 0 ? "Fail (COERROR)" : "Success", facilityText, value & 0xFFFF);
    if (file)
        std::snprintf(tReportBuffer, sizeof tReportBuffer,
                      "DirectX error 0x%X, file=%s, line=%d\n[%s]", value, file, line, inner);
    else
        std::snprintf(tReportBuffer, sizeof tReportBuffer, "DirectX error 0x%X\n[%s]", value,
                      inner);
    return tReportBuffer;
}

std::int32_t CheckDirectXResult(std::int32_t code, const char* file, int line, bool fatal) {
    // Tests the sign rather than zero, because success codes other than 0 exist; they come back as
    // 0 too.
    if (code >= 0 || code == plat::DDERR_SURFACELOST)
        return 0;
    Ventrix* engine = GetEngine();
    // Without an engine nothing is logged, but a failure is still a failure.
    if (!engine)
        return code;
    const char* text = FormatDirectXError(code, file, line);
    // Passed as an argument, since a percent sign in a file name would otherwise be read as a
    // format.
    engine->LogError("%s", text);
    if (fatal)
        engine->Error("DirectX call failure: '%s' (0x%08X)", text, static_cast<unsigned>(code));
    return code;
}

const char* DescribeBlendCaps(std::uint32_t caps, char* buffer, std::size_t size) {
    static const struct {
        std::uint32_t flag;
        const char* name;
    } kFlags[] = {{plat::D3DPBLENDCAPS_ZERO, "ZERO"},
                  {plat::D3DPBLENDCAPS_ONE, "ONE"},
                  {plat::D3DPBLENDCAPS_DESTALPHA, "DESTALPHA"},
                  {plat::D3DPBLENDCAPS_INVDESTALPHA, "INVDESTALPHA"},
                  {plat::D3DPBLENDCAPS_DESTCOLOR, "DESTCOLOR"},
                  {plat::D3DPBLENDCAPS_INVDESTCOLOR, "INVDESTCOLOR"},
                  {plat::D3DPBLENDCAPS_SRCALPHA, "SRCALPHA"},
                  {plat::D3DPBLENDCAPS_INVSRCALPHA, "INVSRCALPHA"},
                  {plat::D3DPBLENDCAPS_SRCCOLOR, "SRCCOLOR"},
                  {plat::D3DPBLENDCAPS_INVSRCCOLOR, "INVSRCCOLOR"},
                  {plat::D3DPBLENDCAPS_SRCALPHASAT, "SRCALPHASAT"}};
    if (!buffer || size == 0)
        return buffer;
    std::size_t used = 0;
    buffer[0] = '\0';
    for (const auto& f : kFlags) {
        const std::size_t length = std::strlen(f.name) + 1;
        // Stops at the first name that would leave no byte for the terminator. With size 10, ZERO
        // and ONE fill 9 characters and DESTALPHA is left out; the full text needs 110 bytes.
        if (used + length >= size)
            break;
        if (caps & f.flag) {
            std::memcpy(buffer + used, f.name, length - 1);
            buffer[used + length - 1] = ' ';
        } else {
            // Blanks as wide as the name keep the later columns in place.
            std::memset(buffer + used, ' ', length);
        }
        used += length;
        buffer[used] = '\0';
    }
    return buffer;
}
