#pragma once
// One loaded script: its checked image, its resolved system imports and its variable cells,
// which every machine running the program shares.

#include "engine/script/vexil_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SObjectData;
class XVexilExportTable;
struct XVexilExport;
struct XVexilLoadContext;

class XVexilProgram {
public:
    /// A new program takes the next id and is last used now (the game time).
    explicit XVexilProgram(std::uint32_t now);
    virtual ~XVexilProgram();
    XVexilProgram(const XVexilProgram&) = delete;
    XVexilProgram& operator=(const XVexilProgram&) = delete;

    /// Sets the active flag; activating also stamps the last-use time.
    void Activate(bool active, std::uint32_t now);
    void Touch(std::uint32_t now) { mLastUse = now; }

    /// Takes the checked image, resolves its system imports against the table and sets the
    /// variables to their initial values. True (and active) when every import resolved; the
    /// failures are reported to the context's reporter.
    bool Bind(std::unique_ptr<SObjectData> image, XVexilLoadContext& ctx,
              const XVexilExportTable& exports, std::uint32_t now);

    /// Frees the image and both tables; the program becomes inactive.
    void Destroy();
    /// Readies the slot's program for another script: it keeps its id and last use, loses
    /// its references, and keeps only the tables' capacity and its image object, emptied,
    /// for TakeImage.
    void Renew();
    /// An empty image object for Bind: the one Renew kept, or a new one.
    std::unique_ptr<SObjectData> TakeImage();

    /// Address of the string constant at a data offset; null outside the data.
    const char* StringAddress(std::uint32_t offset) const;

    /// The name the program was loaded under; "" without an image.
    const std::string& GetName() const;
    const SObjectData* GetImage() const { return mpImage.get(); }

    bool mActive = false;
    std::uint32_t mLastUse = 0;
    int mReferences = 0;
    std::vector<const XVexilExport*> mImports;
    std::vector<XVexilCell> mVariables;
    std::uint16_t mId = 0;

private:
    std::unique_ptr<SObjectData> mpImage;
    std::unique_ptr<SObjectData> mpSpareImage;
};
