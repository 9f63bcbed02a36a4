// Writes the IDE's settings file during the session, not only when the IDE
// ends: a crash or a kill then loses at most the last moments. Every write
// of the IDE goes through here, so a failing one is never silent.
#pragma once

#include <functional>
#include <string>

// Called before each write to put what a window holds (the notes' text,
// the layout) into its setting. One per owner; the owner removes it when
// it goes.
void AddSettingsCollector(const void* Owner, std::function<void()> Collect);
void RemoveSettingsCollector(const void* Owner);

// Collects and writes now; false with the reason when the file cannot be
// written, which also goes to the output tab (once until the reason
// changes or a write succeeds).
bool WriteTavikSettings(std::string& Error);
bool WriteTavikSettings();
// Writes a moment from now, once for any number of calls in between; for
// changes that come in runs (typing in the notes, opening files).
void WriteTavikSettingsSoon();
