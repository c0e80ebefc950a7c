#pragma once
// The line parsers of the scene files' record sections. Each answers whether the line is
// valid; only a valid line's record is kept. Script commands that add models, actors and
// positions at run time read their text with the same three parsers.

#include "app/anim/sif_records.h"

#include <string>

bool ParseSifModelLine(const std::string& text, ModelDesc& desc);
bool ParseSifActorLine(const std::string& text, SifActor& actor);
bool ParseSifPositionLine(const std::string& text, SifPosition& position);

// Camera sections: which keys a line may carry.
enum SifCameraSection : int {
    SifCameraSection_Inspect,
    SifCameraSection_Room,
    SifCameraSection_Cinematic,
    SifCameraSection_Dialogue,
};
// Room cameras also say whether they are marked "default".
bool ParseSifCameraLine(const std::string& text, SifCameraSection section, SifCamera& camera,
                        bool* isDefault);
bool ParseSifInspectCameraLine(const std::string& text, SifInspectCamera& camera);
bool ParseSifDialogueCameraLine(const std::string& text, SifDialogueCamera& camera);
bool ParseSifRegionLine(const std::string& text, SifRegion& region);
bool ParseSifTriggerLine(const std::string& text, SifTrigger& trigger);
bool ParseSifListenerLine(const std::string& text, SifListener& listener);
bool ParseSifTransitionLine(const std::string& text, SifTransition& transition);
bool ParseSifGroupLine(const std::string& text, SifGroup& group);
