// Writes the IDE's settings file during the session, not only when the IDE
// ends: a crash or a kill then loses at most the last moments. Every write
// of the IDE goes through here, so a failing one is never silent.
//
// The GUI thread never waits for the settings file's lock, which another
// Tavik process of the same folder (a script setting its own keys) may hold
// for as long as it is stopped: a write that finds it held is owed, a thread
// of its own waits for the lock and hands it over, and the write is then
// done on the GUI thread with the values of that moment, so the newest
// value of every key lands and none older comes after it.
#pragma once

#include <sys/types.h>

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
// this one took everything. While another holds the file's lock the write
// is owed instead (true; TavikSettingsWriteOwed tells).
bool WriteTavikSettings(std::string& Error);
bool WriteTavikSettings();

// Whether a write waits for the file's lock, and what it waits for: the
// process that holds the lock, when it can be told (0 otherwise).
bool TavikSettingsWriteOwed();
pid_t TavikSettingsLockHolder();
// Runs once the owed write has been done or has failed (with the reason):
// for the window that says why the IDE waits. One at a time, once; an empty
// one removes it.
void OnTavikSettingsWriteDone(std::function<void(bool Written, const std::string& Error)> Done);

// The IDE's last write, when its main window goes: an owed write waits for
// the lock up to Wait (the window is gone by then), and then the session's
// last changes are given up; nothing waits for the lock after it.
void FinishTavikSettingsWrites(std::chrono::milliseconds Wait = std::chrono::seconds(10));

// How long a delayed write waits after the last change by default.
constexpr std::chrono::milliseconds SETTINGS_WRITE_PAUSE{1000};
// Writes once no further call has come for Pause: a run of changes (typing
// in the notes, opening files, picking colours) makes one write when it
// pauses. Each call starts the wait again, with its own Pause.
void WriteTavikSettingsSoon(std::chrono::milliseconds Pause = SETTINGS_WRITE_PAUSE);
