#pragma once
// The running game's answers to what autoscripts ask of the story; the application installs
// it while it exists.
#include "app/anim/autoscript_story.h"

AutoScriptStory& GameAutoScriptStory();
