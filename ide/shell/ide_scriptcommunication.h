// The IDE's end of one script process's channel: a handler per message id,
// some answered on the channel's reader thread, the ones that touch windows
// or the runner carried to the main thread while the script waits.
#pragma once

#include <array>
#include <functional>

#include "core/mainthreadcaller.h"
#include "host/ipc.h"
#include "host/scriptcommunication.h"

class TTavikScriptTabRunner;

class TTavikScriptInstanceCommunication : public TTavikIPCServer {
public:
  explicit TTavikScriptInstanceCommunication(TTavikScriptTabRunner* Runner);
  // Abandons a main-thread handler still waiting, then stops the reader.
  ~TTavikScriptInstanceCommunication() override;

protected:
  void OnMessage(int32_t MessageID, TTavikMemoryStream& Params, TTavikMemoryStream& Result) override;

private:
  using THandler = void (TTavikScriptInstanceCommunication::*)();

  // Runs Work on the main thread and waits for it, unless the channel is
  // being destroyed meanwhile (the destroyer is the main thread, so waiting
  // on it then would never end).
  void OnMainThread(std::function<void()> Work);

  void SetTitle();
  void GetPID();
  void GetTargetPID();
  void GetTargetWindow();
  void GetScript();
  void ScriptError();
  void ScriptStateChanged();
  void ShowTrayNotification();
  void DebugImageDraw();
  void DebugImageSetMaxSize();
  void DebugImageClose();
  void DebugImageDisplay();
  void DebugImageDisplayXY();
  void DebugMatrixDraw();

  TTavikScriptTabRunner* const FRunner;
  std::array<THandler, SCRIPT_MESSAGE_COUNT> FHandlers;
  TTavikMemoryStream* FParams = nullptr;
  TTavikMemoryStream* FResult = nullptr;
  TMainThreadCaller FMainThread;
};
