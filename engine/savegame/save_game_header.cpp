// The save game header and its thumbnail.
#include "engine/savegame/save_game_header.h"

#include "engine/core/ventrix.h"
#include "engine/display/display_state.h"
#include "engine/display/image_reader.h"
#include "engine/display/image_writer.h"
#include "engine/display/pixel_utils.h"
#include "engine/display/sprite.h"
#include "engine/display/surface.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"
#include "engine/storage/string_output_stream.h"
#include "engine/storage/version_info.h"

#include <cstring>
#include <vector>

namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The program's own build number, read once from its version information.
std::uint32_t ProgramBuild() {
    static const std::uint32_t build = static_cast<std::uint32_t>(VersionInfo().GetBuildNumber());
    return build;
}

} // namespace

SaveGameHeader::SaveGameHeader()
    : GPersistHeader(kProductId, kProductVersion, ProgramBuild(), "Copyright (c) tq5 engine") {
    mThumbnail.SetSize("PersistHeader", kThumbWidth, kThumbHeight, kKind565);
    if (Ventrix* engine = GetEngine())
        engine->FillSprite(mThumbnail.GetHandle(), 0, nullptr, 1.0f);
}

SaveGameHeader::~SaveGameHeader() = default;

void SaveGameHeader::Persist(GPersistState& state, bool warn) {
    GPersistHeader::Persist(state, warn);
    state.BeginClass("PersistHeader");
    state.BeginInstance(0);
    PersistULong(state, "TQ5 Save Version", mSaveVersionTq5, 1);
    if (!state.IsText()) {
        if (mSaveVersionTq5 != 1)
            throw GPersistState::kClientVersion;
        PersistBool(state, "Compressed Data", mCompressed, true);
        PersistULong(state, "Data Offset", mDataOffset, 0);
    }
    PersistString(state, "User Description", mUserDescription, "");
    PersistIntOrZero(state, "Location", mLocation);
    PersistIntOrZero(state, "TimeBlock", mTimeBlock);
    PersistIntOrZero(state, "Score", mScore);
    PersistIntOrZero(state, "Max Score", mMaxScore);
    PersistIntOrZero(state, "Last CD", mLastCD);
    PersistThumbnail(state);
    state.EndInstance();
    state.EndClass();
}

void SaveGameHeader::PersistThumbnail(GPersistState& state) {
    Ventrix* engine = GetEngine();
    GSprite* sprite = engine ? engine->GetSprite(mThumbnail.GetHandle()) : nullptr;
    GSurface* surface = sprite ? sprite->GetSurface() : nullptr;
    std::string blob;
    // A load draws a new picture into the thumbnail.
    if (!state.IsSaving())
        mThumbnailEncoded = false;
    if (state.IsSaving() && surface && !mThumbnailEncoded) {
        GStringOutputStream out;
        // A 24-bit PNG at level 6, every PNG filter allowed, as the game's picture writer
        // makes them.
        GPngWriter writer(kThumbWidth, kThumbHeight, 24, 6);
        if (writer.Begin(out) && surface->WriteRows(writer, out) && writer.End(out))
            mThumbnailPng = out.TakeData();
        mThumbnailEncoded = true;
    }
    if (state.IsSaving() && surface)
        blob = mThumbnailPng;
    std::uint32_t size = static_cast<std::uint32_t>(blob.size());
    PersistULong(state, "Thumbnail-size", size, 0);
    if (!state.IsSaving()) {
        if (size > kMaxThumbnailBytes)
            throw GPersistState::kCorruption;
        blob.assign(size, '\0');
    }
    if (size > 0 && !state.PersistBytes("Thumbnail", blob.data(), static_cast<int>(size)) &&
        !state.IsSaving())
        throw GPersistState::kReadError;
    if (state.IsSaving() || !surface)
        return;
    const bool png = blob.size() >= 8 && std::memcmp(blob.data(), kPngSignature, 8) == 0;
    if (!png || !ShowThumbnail(blob, *surface))
        surface->Fill(0, nullptr, nullptr);
}

bool SaveGameHeader::ShowThumbnail(const std::string& png, GSurface& surface) {
    // The picture is only a preview: one that cannot be shown is black, and the game loads.
    try {
        GImageFileReader reader(png.data(), png.size(), "<Internal>");
        // Every save writes the thumbnail at its own size; a picture of any other size is not
        // one, and is not decoded (a header may claim thousands of pixels a side).
        if (reader.GetWidth() != kThumbWidth || reader.GetHeight() != kThumbHeight) {
            if (Ventrix* engine = GetEngine())
                engine->LogError("Save game thumbnail of %dx%d instead of %dx%d: shown black",
                                 reader.GetWidth(), reader.GetHeight(), kThumbWidth, kThumbHeight);
            return false;
        }
        GSurface image;
        return image.LoadImage(reader, "<Internal>", kKind565, 0, 2) &&
               surface.StretchBlit(image, nullptr, nullptr);
    } catch (const GImageError&) {
        // The reader named the fault in the error file already.
        return false;
    }
}

void SaveGameHeader::CaptureThumbnail() {
    Ventrix* engine = GetEngine();
    GSprite* thumb = engine ? engine->GetSprite(mThumbnail.GetHandle()) : nullptr;
    GSurface* target = thumb ? thumb->GetSurface() : nullptr;
    // A new picture is encoded again.
    mThumbnailEncoded = false;
    const std::shared_ptr<plat::Surface>& screen = GetDisplayState().mScreen;
    if (!target || !screen)
        return;
    GSurface source(true);
    source.Attach(screen);
    GSurface buffer;
    if (!buffer.Create(640, 480, kKind565, 0, 2) || !buffer.StretchBlit(source, nullptr, nullptr))
        return;
    std::uint16_t* pixels = buffer.Lock(kLockReadWrite);
    if (!pixels)
        return;
    DownSample2x2(pixels, GSize(320, 240), buffer.GetPitch(), pixels, buffer.GetPitch(), kKind565);
    std::uint16_t* out = target->Lock(kLockReadWrite);
    if (out) {
        DownSample2x2(out, GSize(kThumbWidth, kThumbHeight), target->GetPitch(), pixels,
                      buffer.GetPitch(), kKind565);
        target->Unlock();
    }
    buffer.Unlock();
}
