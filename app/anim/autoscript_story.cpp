/*
 * Forwards installing and fetching the running story to the HookSlot for AutoScriptStory.
 */
#include "app/anim/autoscript_story.h"

#include "engine/core/hook_slot.h"

void InstallAutoScriptStory(AutoScriptStory* story) {
    HookSlot<AutoScriptStory>::Install(story);
}

AutoScriptStory& GetAutoScriptStory() {
    return HookSlot<AutoScriptStory>::Get();
}
