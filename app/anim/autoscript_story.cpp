#include "app/anim/autoscript_story.h"

namespace {
AutoScriptStory gEmptyStory;
AutoScriptStory* gStory = &gEmptyStory;
} // namespace

void InstallAutoScriptStory(AutoScriptStory* story) {
    gStory = story != nullptr ? story : &gEmptyStory;
}

AutoScriptStory& GetAutoScriptStory() {
    return *gStory;
}
