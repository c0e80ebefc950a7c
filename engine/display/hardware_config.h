#pragma once
// The hardware description files "HARDWARE.CFG" and "LOCALHW.CFG": sections that name devices
// by patterns over their identity and correct fields of the device record by key.
#include <cstdint>
#include <string_view>

class GRenderDevice;
namespace plat {
class DisplayDevice;
struct DeviceIdentifier;
} // namespace plat

// Vendor, device, subsystem, revision, then the driver version's four parts.
struct GDeviceIdentity {
    std::uint32_t values[8] = {};
};
GDeviceIdentity MakeDeviceIdentity(const plat::DeviceIdentifier& id);

struct GHardwareKey {
    enum Type { kBool, kUnsigned, kInt, kFloat };
    const char* name;
    Type type;
    bool GRenderDevice::*boolField;
    std::uint32_t GRenderDevice::*unsignedField;
    int GRenderDevice::*intField;
    float GRenderDevice::*floatField;
    int shader; // >= 0: the key sets that shader's valid flag
};

// The row of a field key (case ignored), or null.
const GHardwareKey* FindHardwareKey(const char* key);
int GetHardwareKeyCount();
bool MatchDevicePattern(const GDeviceIdentity& identity, const char* pattern);
// One file's text; pass 1 logs every applied key as an override.
void ApplyHardwareConfigText(const GDeviceIdentity& identity, GRenderDevice& record,
                             const char* fileName, std::string_view text, int pass);
// One file through the current file manager; a file that does not load changes nothing.
void ApplyHardwareConfigFile(const GDeviceIdentity& identity, GRenderDevice& record,
                             const char* fileName, int pass);
// Both files, for the driver's identity.
void LoadHardwareConfig(GRenderDevice& record, const plat::DisplayDevice& display, int pass);
