#pragma once
// Per-character data from "characters.txt": one record per section (a character model).
#include "engine/core/rect.h"

#include <map>
#include <string>

class ConfigFile;

struct CharacterInfo {
    virtual ~CharacterInfo() = default;

    // Reads the current section of the file; each default that refers to an earlier key sees
    // the value just read.
    void Read(const ConfigFile& file, const std::string& sectionName);

    std::string mModelName;
    std::string mBaseName;
    std::string mMouthName;
    int mHipAxes[3] = {0, 0, 0}; // mesh, group, point index
    int mLShoeAxes[3] = {0, 0, 0};
    int mRShoeAxes[3] = {0, 0, 0};
    int mHeadMeshIndex = -1; // -1: no turnable head
    // Left, up, right, down, in radians.
    float mHeadLimits[4] = {};
    float mHeadComfortableLimits[4] = {};
    float mWalkerHeight = 0.0f;
    float mShoeThickness = 0.0f;
    float mSoundMinDistance = 1.0e9f;
    float mSoundMaxDistance = 1.0e9f;
    std::string mStartAnim;
    std::string mContAnim;
    std::string mStopAnim;
    std::string mStartTurnRightAnim;
    std::string mStartTurnLeftAnim;
    int mStartTurnRightFrame = 0;
    int mBlinkMin = 0;
    int mBlinkMore = 0;
    int mBlinkMax = 0;
    GPoint mMouthCoordinate;
    GPoint mEyeCoordinate;
    std::string mShoeType;
    // "default" and "Clothes" + time block code, as the file names them.
    std::map<std::string, std::string> mClothes;
};
