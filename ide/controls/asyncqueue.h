// Calls queued for the GUI loop that their owner can take back: a control
// that queued work removes it when destroyed, so no queued call ever
// reaches a control that is gone.
#pragma once

#include <functional>

// Runs Call on the main thread's event loop after the current event;
// Owner only identifies the call for RemoveAsyncCalls.
void QueueAsyncCall(const void* Owner, std::function<void()> Call);
// Drops every call of Owner still waiting.
void RemoveAsyncCalls(const void* Owner);
// How many calls of Owner still wait.
int PendingAsyncCalls(const void* Owner);
