#pragma once
// The records a location's scene files hold: models, actors, cameras, positions, regions,
// triggers, listeners, transitions and groups. Each saves field by field under its own keys.

#include "engine/core/float_point.h"
#include "engine/core/float_rect.h"
#include "engine/core/vector3.h"

#include <array>
#include <string>
#include <vector>

class GPersistState;

// Model types: how a scene object is drawn and clicked.
enum ModelType : int {
    ModelType_Ego = 0,
    ModelType_Actor = 1,
    ModelType_Prop = 2,
    ModelType_GasProp = 3,
    ModelType_Scene = 4,
    ModelType_HitTest = 5,
    ModelType_NoClick = 6,
};

struct SifBoundary {
    // Size and offset unset until a boundary line gives them.
    SifBoundary();
    std::string name;
    GFloatPoint size;
    GFloatPoint offset;
    bool Persist(GPersistState& s, const char* name);
};

struct SifCameraBounds {
    std::vector<std::string> names;
    std::vector<bool> bIsDynamics;
    bool Persist(GPersistState& s, const char* name);
};

struct ModelDesc {
    std::string model;
    int noun = 0;
    int type = ModelType_Scene;
    int verb = 0;
    bool hidden = false;
    bool fixedLight = false;
    GVector3 fullLight;
    float ambientRange = -1.0f;
    float swAmbientRange = -1.0f;
    bool shadow = false;
    std::string shadowTexture;
    std::string initAnim;
    std::string gasFile;

    ModelDesc();
    // Loads what the record names into the engine ahead of use.
    bool Preload() const;
    bool Persist(GPersistState& s, const char* name);
};

struct SifActor {
    std::string model;
    int noun = 0;
    std::string posLabel;
    std::string idle;
    std::string talk;
    std::string listen;
    bool hidden = false;
    bool ego = false;
    bool fixedLight = false;
    GVector3 fullLight;
    float ambientRange = -1.0f;
    float swAmbientRange = -1.0f;
    bool shadow = true;
    std::string shadowTexture;
    std::string initAnim;

    SifActor();
    ModelDesc ToModelDesc() const;
    bool Preload() const;
    bool Persist(GPersistState& s, const char* name);
};

struct SifCamera {
    std::string label;
    GFloatPoint angle; // horizontal, vertical; radians
    GVector3 pos;
    float fov = 0.0f; // radians; 0 is the scene's own
    SifCamera();
    bool PersistFields(GPersistState& s);
    bool Persist(GPersistState& s, const char* name);
};

struct SifInspectCamera : SifCamera {
    int noun = 0;
    std::string model;
    bool Persist(GPersistState& s, const char* name);
};

struct SifDialogueCamera : SifCamera {
    std::string dialogue;
    bool final = false;
    bool initial = false;
    bool Persist(GPersistState& s, const char* name);
};

struct SifPosition {
    std::string label;
    GVector3 pos;
    float heading = 0.0f; // radians
    std::string camera;
    bool Persist(GPersistState& s, const char* name);
};

struct SifRegion {
    std::string label;
    GFloatRect rect;
    bool Persist(GPersistState& s, const char* name);
};

struct SifTrigger {
    int noun = 0;
    GFloatRect rect;
    bool Persist(GPersistState& s, const char* name);
};

struct SifListener {
    std::string dialogue;
    int actor = 0;
    std::string talk;
    std::string listen;
    std::string enter;
    std::string exit;
    bool Persist(GPersistState& s, const char* name);
};

struct SifTransition {
    std::string label;
    std::string type;
    std::string target;
    bool Persist(GPersistState& s, const char* name);
};

struct SifGroup {
    std::string groupName;
    std::vector<std::string> groupModelList;
    bool Persist(GPersistState& s, const char* name);
};
