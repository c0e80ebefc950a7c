#pragma once
// Hands the game's vocabularies (nouns, verbs, cases, locations, time blocks) to the
// engine's save machinery, so saves name them through these tables.
void InstallGameVocabulary();
