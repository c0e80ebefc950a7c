#pragma once
// The animation code's view of the running game: the application is there and its animator
// plays the animations, and its sound tracks hear the animations' sound-track events. The
// world's other parts (actors, nouns, dialogue, captions, camera angles) answer "nothing there"
// until the game has them.
#include "app/anim/anim_world.h"

class GameAnimWorld : public AnimWorld {
public:
    bool HasApp() override;
    Animator* GetAnimator() override;
    AnimSoundTracks* GetSoundTrackMgr() override;
    bool GetMoviePosition(int& ms) override;
};
