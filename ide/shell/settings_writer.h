// Writes the IDE's settings file during the session, not only when the IDE
// ends: a crash or a kill then loses at most the last moments. Every write
// of the IDE goes through here, so a failing one is never silent.
#pragma once

#include <chrono>
#include <functional>
#include <string>

// Called before each write to put what a window holds (the notes' text,
// the layout) into its setting. One per owner; the owner removes it when
// it goes.
void AddSettingsCollector(const void* Owner, std::function<void()> Collect);
void RemoveSettingsCollector(const void* Owner);

// Collects and writes now; false with the reason when the file cannot be
// written, which also goes to the output tab (once until the reason
// changes or a write succeeds). A delayed write still waiting is dropped:
// this one took everything.
bool WriteTavikSettings(std::string& Error);
bool WriteTavikSettings();

// How long a delayed write waits after the last change by default.
constexpr std::chrono::milliseconds SETTINGS_WRITE_PAUSE{1000};
// Writes once no further call has come for Pause: a run of changes (typing
// in the notes, opening files, picking colours) makes one write when it
// pauses. Each call starts the wait again, with its own Pause.
void WriteTavikSettingsSoon(std::chrono::milliseconds Pause = SETTINGS_WRITE_PAUSE);
