#pragma once
// The message a player sees when a movie cannot be played.

// Shows the missing-movie message with the name, unless `reported` says it was shown before;
// sets `reported`. The name is only ever text in the message, never part of its format.
void ReportMissingMovie(bool& reported, const char* name);
