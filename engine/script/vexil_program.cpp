/*
 * Keeps one loaded script ready to run by turning an image's import names into export pointers and
 * its variables into cells. The usual cycle is TakeImage for an empty image, Bind once it is
 * filled, then Renew before the object serves another script. String cells point into the image's
 * own data, so the image has to outlive their use.
 */
#include "engine/script/vexil_program.h"

#include "engine/script/object_data.h"
#include "engine/script/report_message.h"
#include "engine/script/vexil_export_table.h"

namespace {
// Program ids start at 0 and skip 0 once they wrap.
std::uint16_t sNextProgramId = 0;

// The sequence runs 0, 1, up to 65535, then 1 again, so ids repeat after a wrap.
std::uint16_t TakeProgramId() {
    const std::uint16_t id = sNextProgramId;
    sNextProgramId = sNextProgramId == 0xFFFF ? 1 : static_cast<std::uint16_t>(sNextProgramId + 1);
    return id;
}
} // namespace

XVexilProgram::XVexilProgram(std::uint32_t now) : mLastUse(now), mId(TakeProgramId()) {}

void XVexilProgram::Renew() {
    if (mpImage) {
        // The image must move to the spare before Destroy runs, which would otherwise free it.
        mpSpareImage = std::move(mpImage);
        mpSpareImage->Clear();
    }
    Destroy();
    mReferences = 0;
}

XVexilProgram::~XVexilProgram() = default;

void XVexilProgram::Activate(bool active, std::uint32_t now) {
    mActive = active;
    if (active)
        mLastUse = now;
}

// The image is kept even when an import fails, but only full success activates the program; a
// failure leaves mActive as it was.
bool XVexilProgram::Bind(std::unique_ptr<SObjectData> image, XVexilLoadContext& ctx,
                         const XVexilExportTable& exports, std::uint32_t now) {
    mpImage = std::move(image);
    mImports.clear();
    mVariables.clear();
    if (!mpImage)
        return false;
    bool resolved = true;
    for (const SObjectData::NameSig& imp : mpImage->SysImports()) {
        const XVexilExport* fn =
            exports.Lookup(imp.mName.data(), static_cast<int>(imp.mName.size()));
        if (fn && XVexilExportTable::Matches(*fn, imp.mpSig, imp.mSigSize)) {
            mImports.push_back(fn);
            continue;
        }
        ctx.Report(ZReport_Error,
                   "Vexil file uses SysExport '" + std::string(imp.mName) +
                       (fn ? "' - function specifier does not match pattern found in TQ5 system"
                           : "' - not found in TQ5 system"));
        // The null holds the failed import's place, so later entries keep the index they have in
        // the image. The loop goes on so that every failure is reported.
        mImports.push_back(nullptr);
        resolved = false;
    }
    // A string's initial value is an offset into the image data and becomes an address here, which
    // is why mpImage is set first.
    for (const SObjectData::Variable& v : mpImage->Variables())
        mVariables.push_back(v.mType == XVexilType_String
                                 ? XVexilFromString(StringAddress(v.mValue))
                                 : XVexilCell{v.mValue});
    if (resolved)
        Activate(true, now);
    return resolved;
}

// Moving the spare out leaves it null, so a second call makes a new object.
std::unique_ptr<SObjectData> XVexilProgram::TakeImage() {
    return mpSpareImage ? std::move(mpSpareImage) : std::make_unique<SObjectData>();
}

void XVexilProgram::Destroy() {
    mpImage.reset();
    mImports.clear();
    mVariables.clear();
    mActive = false;
}

const char* XVexilProgram::StringAddress(std::uint32_t offset) const {
    return mpImage ? mpImage->StringAt(offset) : nullptr;
}

const std::string& XVexilProgram::GetName() const {
    // Static because the function returns a reference, which must outlive the call.
    static const std::string kEmpty;
    return mpImage ? mpImage->GetName() : kEmpty;
}
