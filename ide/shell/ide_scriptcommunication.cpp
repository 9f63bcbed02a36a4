#include "ide/shell/ide_scriptcommunication.h"

#include <unistd.h>

#include "core/threading.h"
#include "ide/shell/form_main.h"
#include "ide/shell/ide_maintoolbar.h"
#include "ide/shell/ide_tab.h"
#include "ide/shell/shell_slots.h"

TTavikScriptInstanceCommunication::TTavikScriptInstanceCommunication(TTavikScriptTabRunner* Runner)
    : FRunner(Runner) {
  using C = TTavikScriptInstanceCommunication;
  FHandlers = {&C::SetTitle,          &C::GetPID,           &C::GetTargetPID,        &C::GetTargetWindow,
               &C::GetScript,         &C::ScriptError,      &C::ScriptStateChanged,  &C::ShowTrayNotification,
               &C::DebugImageDraw,    &C::DebugImageSetMaxSize, &C::DebugImageClose, &C::DebugImageDisplay,
               &C::DebugImageDisplayXY, &C::DebugMatrixDraw};
}

TTavikScriptInstanceCommunication::~TTavikScriptInstanceCommunication() {
  FMainThread.Abandon();
  Stop();
}

void TTavikScriptInstanceCommunication::OnMainThread(std::function<void()> Work) {
  try {
    FMainThread.Call(std::move(Work));
  } catch (const std::exception& e) {
    OutputLine("RunOnMainThread exception: " + std::string(e.what()));
  }
}

void TTavikScriptInstanceCommunication::OnMessage(int32_t MessageID, TTavikMemoryStream& Params,
                                                  TTavikMemoryStream& Result) {
  // An id this side does not know is answered with an empty reply, so the
  // script is not left waiting.
  if (MessageID < 0 || MessageID >= SCRIPT_MESSAGE_COUNT) return;
  FParams = &Params;
  FResult = &Result;
  (this->*FHandlers[MessageID])();
}

void TTavikScriptInstanceCommunication::SetTitle() {
  const std::string title = FParams->ReadString();
  OnMainThread([title] { SetMainFormCaption(title); });
}

void TTavikScriptInstanceCommunication::GetPID() { FResult->WriteInt32(static_cast<int32_t>(::getpid())); }

void TTavikScriptInstanceCommunication::GetTargetPID() { FResult->WriteInt32(ToolbarSelectedWindowPID()); }

void TTavikScriptInstanceCommunication::GetTargetWindow() { FResult->WriteUInt64(ToolbarSelectedWindow()); }

void TTavikScriptInstanceCommunication::GetScript() {
  FResult->WriteString(FRunner->ScriptTitle);
  FResult->WriteString(FRunner->Script);
}

void TTavikScriptInstanceCommunication::ScriptError() {
  const std::string message = FParams->ReadString();
  const std::string file = FParams->ReadString();
  const int32_t line = FParams->ReadInt32();
  const int32_t column = FParams->ReadInt32();
  OnMainThread([=, this] { FRunner->SetError(message, file, line, column); });
}

void TTavikScriptInstanceCommunication::ScriptStateChanged() {
  const auto state = static_cast<ETavikScriptState>(FParams->ReadInt32());
  OnMainThread([=, this] { FRunner->SetState(state); });
}

void TTavikScriptInstanceCommunication::ShowTrayNotification() {
  const std::string title = FParams->ReadString();
  const std::string message = FParams->ReadString();
  const int32_t timeout = FParams->ReadInt32();
  OnMainThread([=] { ShowMainFormBalloon(title, message, timeout); });
}

void TTavikScriptInstanceCommunication::DebugImageDraw() {
  if (ShellSlots().ReceiveDebugImage)
    ShellSlots().ReceiveDebugImage(RequestInput());
  else
    ReadDebugImage(RequestInput());
}

void TTavikScriptInstanceCommunication::DebugMatrixDraw() {
  if (ShellSlots().ReceiveDebugMatrix)
    ShellSlots().ReceiveDebugMatrix(RequestInput());
  else
    ReadDebugMatrix(RequestInput());
}

void TTavikScriptInstanceCommunication::DebugImageSetMaxSize() {
  const int32_t width = FParams->ReadInt32();
  const int32_t height = FParams->ReadInt32();
  OnMainThread([=] {
    if (ShellSlots().DebugImageSetMaxSize) ShellSlots().DebugImageSetMaxSize(width, height);
  });
}

void TTavikScriptInstanceCommunication::DebugImageClose() {
  OnMainThread([] {
    if (ShellSlots().DebugImageClose) ShellSlots().DebugImageClose();
  });
}

void TTavikScriptInstanceCommunication::DebugImageDisplay() {
  const int32_t width = FParams->ReadInt32();
  const int32_t height = FParams->ReadInt32();
  OnMainThread([=] {
    if (ShellSlots().DebugImageDisplay) ShellSlots().DebugImageDisplay(width, height);
  });
}

void TTavikScriptInstanceCommunication::DebugImageDisplayXY() {
  const int32_t x = FParams->ReadInt32();
  const int32_t y = FParams->ReadInt32();
  const int32_t width = FParams->ReadInt32();
  const int32_t height = FParams->ReadInt32();
  OnMainThread([=] {
    if (ShellSlots().DebugImageDisplayXY) ShellSlots().DebugImageDisplayXY(x, y, width, height);
  });
}
