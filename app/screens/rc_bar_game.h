#pragma once
// What the right-click bar and its sub-bars ask of the running game and change in it: the
// play state behind the buttons' enabling, the camera, the captions, the sound categories,
// the settings store, the layers they open. The game's answers come from the application;
// tests put their own in place.
#include <string>
#include <vector>

class CameraAngleSpec;
class Registry;

class RCBarGame {
public:
    virtual ~RCBarGame() = default;

    // ---- play state ----
    virtual int GetCurrentLayerType();
    virtual int GetLocation();
    virtual int GetTimeBlock();
    virtual bool HasStage();
    virtual bool IsIdle();
    virtual bool IsConversationRunning();
    virtual bool IsSequencePlaying();
    virtual int GetEgoNoun();
    virtual bool EgoHasItem(int item);
    virtual int GetEgoActiveItem();
    // By the vocabulary's names; 0 for a name it does not know.
    virtual int GetNounVerbCount(const char* noun, const char* verb);
    // The picture of the inventory item on the bar.
    virtual std::string GetItemIconName(int item);
    virtual int GetScore();
    virtual int GetMaxScore();
    // The localised text of the key in the unnamed section.
    virtual std::string GetString(const std::string& key);

    // ---- camera and captions ----
    virtual bool IsCinematicsOn();
    virtual bool IsForcingCuts();
    virtual void SetCinematics(bool on);
    virtual bool IsGlideOn();
    virtual void SetGlide(bool on);
    virtual bool IsCaptionsOn();
    virtual void SetCaptions(bool on);

    // The names of the scene's "Room" angles inside the camera boundaries, in name order.
    virtual void CollectRoomAngles(std::vector<std::string>& names);
    virtual bool GetAngle(const std::string& name, CameraAngleSpec& angle);
    virtual void CutToAngle(const std::string& name);
    // The current character's inspect angle; false without one.
    virtual bool GetEgoInspectAngle(CameraAngleSpec& angle);
    // Cuts to the view when its eye lies inside the camera boundaries.
    virtual void CutToView(const CameraAngleSpec& angle);

    // ---- sound (categories 1 effects, 2 ambient, 4 music, 8 dialogue, 16 master) ----
    virtual int GetCategoryVolume(int category);
    virtual void SetCategoryVolume(int category, int volume);
    virtual void EnableCategory(int category, bool on);
    virtual void SetMaxSounds(int count);

    // ---- settings, layers, the program ----
    // Null when there is none: nothing is written.
    virtual Registry* GetSettings();
    virtual void OpenLayer(int type, int pauseMode);
    virtual void CloseLayer(int type);
    // The current stage hides its inset.
    virtual void HideInset();
    virtual void RunLocationScript(const char* function);
    // A function of the script every place shares ("Glb_all").
    virtual void RunSharedScript(const char* function);
    // Shows the inventory item in the close-up layer.
    virtual void InspectItem(int item);
    virtual void ShowMessage(const std::string& text);
    virtual void Quit();
};

// The game's answers, unless a test has put its own in place.
RCBarGame& GetRCBarGame();
// Null puts the game's answers back.
void SetRCBarGame(RCBarGame* game);
