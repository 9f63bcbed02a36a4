/*
 * Answers the requests one script process sends over its channel. OnMessage picks a handler from a
 * table by message id and parks the request and reply streams in FParams and FResult, where the
 * handler finds them. Handlers first read their values in the order they were sent. Queries then
 * write the reply directly, while work on windows or the runner goes through OnMainThread, which
 * holds the reply back until that work is done.
 */
#include "ide/shell/ide_scriptcommunication.h"

#include <unistd.h>

#include "core/threading.h"
#include "ide/shell/form_main.h"
#include "ide/shell/ide_maintoolbar.h"
#include "ide/shell/ide_tab.h"
#include "ide/shell/shell_slots.h"

namespace {

// What a script sends is checked before the windows use it: a script's slip
// must not hand them more than they can take. An X request has a size
// limit, and a 20 MB window title broke the IDE's display connection.
constexpr size_t MAX_TITLE_BYTES = 4096;
constexpr size_t MAX_MESSAGE_BYTES = 65536;
// Longer than any path the system opens.
constexpr size_t MAX_FILE_NAME_BYTES = 4096;

// At most Limit bytes, cut before a character rather than inside one.
std::string Bounded(std::string Text, size_t Limit) {
  if (Text.size() <= Limit) return Text;
  // Text[end] is the first byte dropped, so a continuation byte there means the cut splits a
  // character. With a limit of 4096 and a three-byte character at 4095 to 4097, end steps from
  // 4096 back to 4095 and the whole character goes.
  size_t end = Limit;
  while (end > 0 && (static_cast<unsigned char>(Text[end]) & 0xC0) == 0x80) end--;
  Text.resize(end);
  return Text;
}

}  // namespace

TTavikScriptInstanceCommunication::TTavikScriptInstanceCommunication(TTavikScriptTabRunner* Runner)
    : FRunner(Runner) {
  using C = TTavikScriptInstanceCommunication;
  // The position in this list is the message id, so the order must match the ids' numbering. An
  // entry left out at the end would be a null pointer that OnMessage calls.
  FHandlers = {&C::SetTitle,          &C::GetPID,           &C::GetTargetPID,        &C::GetTargetWindow,
               &C::GetScript,         &C::ScriptError,      &C::ScriptStateChanged,  &C::ShowTrayNotification,
               &C::DebugImageDraw,    &C::DebugImageSetMaxSize, &C::DebugImageClose, &C::DebugImageDisplay,
               &C::DebugImageDisplayXY, &C::DebugMatrixDraw};
}

TTavikScriptInstanceCommunication::~TTavikScriptInstanceCommunication() {
  // Abandon comes first: the reader may be waiting for the main thread, which is busy here. Stop
  // can't be left to the base destructor, since FHandlers and FMainThread are gone by then.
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
  // Both pointers are good for this one call, so work handed to another thread takes copies of the
  // values.
  FParams = &Params;
  FResult = &Result;
  (this->*FHandlers[MessageID])();
}

void TTavikScriptInstanceCommunication::SetTitle() {
  const std::string title = Bounded(FParams->ReadString(), MAX_TITLE_BYTES);
  OnMainThread([title] { SetMainFormCaption(title); });
}

void TTavikScriptInstanceCommunication::GetPID() { FResult->WriteInt32(static_cast<int32_t>(::getpid())); }

void TTavikScriptInstanceCommunication::GetTargetPID() { FResult->WriteInt32(ToolbarSelectedWindowPID()); }

void TTavikScriptInstanceCommunication::GetTargetWindow() { FResult->WriteUInt64(ToolbarSelectedWindow()); }

void TTavikScriptInstanceCommunication::GetScript() {
  // Read without a trip to the main thread: the runner's Start fills both fields before it creates
  // this channel.
  FResult->WriteString(FRunner->ScriptTitle);
  FResult->WriteString(FRunner->Script);
}

void TTavikScriptInstanceCommunication::ScriptError() {
  const std::string message = Bounded(FParams->ReadString(), MAX_MESSAGE_BYTES);
  const std::string file = Bounded(FParams->ReadString(), MAX_FILE_NAME_BYTES);
  const int32_t line = FParams->ReadInt32();
  const int32_t column = FParams->ReadInt32();
  // This just stores the error; the runner jumps to it once its output thread has ended.
  OnMainThread([=, this] { FRunner->SetError(message, file, line, column); });
}

void TTavikScriptInstanceCommunication::ScriptStateChanged() {
  const auto state = static_cast<ETavikScriptState>(FParams->ReadInt32());
  // SetState records and announces the state but, unlike Pause and Resume, writes nothing back to
  // the child.
  OnMainThread([=, this] { FRunner->SetState(state); });
}

void TTavikScriptInstanceCommunication::ShowTrayNotification() {
  const std::string title = Bounded(FParams->ReadString(), MAX_TITLE_BYTES);
  const std::string message = Bounded(FParams->ReadString(), MAX_MESSAGE_BYTES);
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
    // With no slot installed the request does nothing and the script still gets its reply.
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
  // Separate locals fix the reading order; as arguments of one call the reads could run in any
  // order.
  const int32_t x = FParams->ReadInt32();
  const int32_t y = FParams->ReadInt32();
  const int32_t width = FParams->ReadInt32();
  const int32_t height = FParams->ReadInt32();
  OnMainThread([=] {
    if (ShellSlots().DebugImageDisplayXY) ShellSlots().DebugImageDisplayXY(x, y, width, height);
  });
}
