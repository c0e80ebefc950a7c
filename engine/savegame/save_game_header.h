#pragma once
// The header of a save game: the persist header of this product, extended with the player's
// description, where and when the game stood, the score and a 160x120 thumbnail of the screen.
#include "engine/display/auto_sprite.h"
#include "engine/storage/persist_header.h"

#include <cstdint>
#include <string>

class GSurface;

class SaveGameHeader : public GPersistHeader {
public:
    static constexpr std::uint32_t kProductId = 0x21355154; // "TQ5!"
    static constexpr std::uint32_t kProductVersion = 0x10000;
    static constexpr int kThumbWidth = 160;
    static constexpr int kThumbHeight = 120;
    // A thumbnail blob larger than this is a damaged save.
    static constexpr std::uint32_t kMaxThumbnailBytes = 4u << 20;

    SaveGameHeader();
    ~SaveGameHeader() override;
    SaveGameHeader(const SaveGameHeader&) = delete;
    SaveGameHeader& operator=(const SaveGameHeader&) = delete;

    void Persist(GPersistState& state, bool warn) override;
    // The screen, scaled to 640x480 and halved twice, into the thumbnail.
    void CaptureThumbnail();
    std::uint32_t GetThumbnail() const { return mThumbnail.GetHandle(); }

    std::uint32_t mSaveVersionTq5 = 1;
    bool mCompressed = true;
    std::uint32_t mDataOffset = 0;
    int mLocation = 0;
    int mTimeBlock = 0;
    int mScore = 0;
    int mMaxScore = 0;
    int mLastCD = 0;
    std::string mUserDescription;

private:
    void PersistThumbnail(GPersistState& state);
    // Decodes a PNG thumbnail into the surface; false when it is not one this game can show.
    static bool ShowThumbnail(const std::string& png, GSurface& surface);
    // A sprite named after "PersistHeader", unique so that headers can live side by side.
    GAutoSprite mThumbnail;
    // The thumbnail as written by the first save of this header: a binary save writes its
    // header twice (the second time with the file's size), and the picture is the same.
    std::string mThumbnailPng;
    bool mThumbnailEncoded = false;
};
