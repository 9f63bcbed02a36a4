#include "host/scriptcommunication.h"

#include <array>

namespace {

constexpr std::array<const char*, SCRIPT_MESSAGE_COUNT> MessageNames = {
#define TAVIK_SCRIPT_MESSAGE_NAME(name) #name,
    TAVIK_SCRIPT_MESSAGES(TAVIK_SCRIPT_MESSAGE_NAME)
#undef TAVIK_SCRIPT_MESSAGE_NAME
};

// Both dimensions positive and width * height * 4 within the cap; divided
// rather than multiplied, since the product of two large ones overflows even
// 64 bits.
bool FitsTheChannel(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= IPC_MAX_PAYLOAD_SIZE / 4 / height;
}

void CheckStreamedSize(const char* what, int32_t width, int32_t height) {
  if (!FitsTheChannel(width, height)) RaiseTavikException("Invalid %s size %d x %d", what, width, height);
}

// The IDE takes a picture past the cap for a broken peer and closes the
// channel, so the script refuses to send it: the script learns why, and its
// channel stays open for the next picture.
void CheckSendable(const char* what, const char* units, size_t width, size_t height) {
  if (width > size_t(INT32_MAX) || height > size_t(INT32_MAX) || !FitsTheChannel(int64_t(width), int64_t(height)))
    RaiseTavikException("The %s of %u x %u %s is larger than the limit of %d MiB", what, width, height, units,
                        int32_t(IPC_MAX_PAYLOAD_SIZE >> 20));
}

}  // namespace

std::string ScriptMessageName(int32_t messageID) {
  if (messageID < 0 || messageID >= SCRIPT_MESSAGE_COUNT) return "";
  return MessageNames[static_cast<size_t>(messageID)];
}

template <class WriteData>
void TTavikScriptCommunication::Streamed(ETavikScriptMessage message, WriteData&& write) {
  TExchange exchange(*this, static_cast<int32_t>(message));
  BeginStreamed();
  Transport(write);
  ReadReply();
}

void TTavikScriptCommunication::SetTitle(const std::string& title) {
  TExchange exchange(*this, static_cast<int32_t>(ETavikScriptMessage::SET_TITLE));
  Params.WriteString(title);
  Invoke();
}

int32_t TTavikScriptCommunication::GetPID() {
  TExchange exchange(*this, static_cast<int32_t>(ETavikScriptMessage::GET_PID));
  Invoke();
  return Result.ReadInt32();
}

int32_t TTavikScriptCommunication::GetTargetPID() {
  TExchange exchange(*this, static_cast<int32_t>(ETavikScriptMessage::GET_TARGET_PID));
  Invoke();
  return Result.ReadInt32();
}

uint64_t TTavikScriptCommunication::GetTargetWindow() {
  TExchange exchange(*this, static_cast<int32_t>(ETavikScriptMessage::GET_TARGET_WINDOW));
  Invoke();
  return Result.ReadUInt64();
}

TScriptSource TTavikScriptCommunication::GetScript() {
  TExchange exchange(*this, static_cast<int32_t>(ETavikScriptMessage::GET_SCRIPT));
  Invoke();
  TScriptSource source;
  source.Name = Result.ReadString();
  source.Text = Result.ReadString();
  return source;
}

void TTavikScriptCommunication::ScriptError(const std::string& message, int32_t line, int32_t column,
                                            const std::string& fileName) {
  TExchange exchange(*this, static_cast<int32_t>(ETavikScriptMessage::SCRIPT_ERROR));
  Params.WriteString(message);
  Params.WriteString(fileName);
  Params.WriteInt32(line);
  Params.WriteInt32(column);
  Invoke();
}

void TTavikScriptCommunication::ScriptStateChanged(int32_t state) {
  TExchange exchange(*this, static_cast<int32_t>(ETavikScriptMessage::SCRIPT_STATE_CHANGED));
  Params.WriteInt32(state);
  Invoke();
}

void TTavikScriptCommunication::ShowTrayNotification(const std::string& title, const std::string& message,
                                                     int32_t timeout) {
  TExchange exchange(*this, static_cast<int32_t>(ETavikScriptMessage::SHOW_TRAY_NOTIFICATION));
  Params.WriteString(title);
  Params.WriteString(message);
  Params.WriteInt32(timeout);
  Invoke();
}

void TTavikScriptCommunication::DebugImageSetMaxSize(int32_t maxWidth, int32_t maxHeight) {
  TExchange exchange(*this, static_cast<int32_t>(ETavikScriptMessage::DEBUG_IMAGE_SET_MAX_SIZE));
  Params.WriteInt32(maxWidth);
  Params.WriteInt32(maxHeight);
  Invoke();
}

void TTavikScriptCommunication::DebugImageClose() {
  TExchange exchange(*this, static_cast<int32_t>(ETavikScriptMessage::DEBUG_IMAGE_CLOSE));
  Invoke();
}

void TTavikScriptCommunication::DebugImageDisplay(int32_t width, int32_t height) {
  TExchange exchange(*this, static_cast<int32_t>(ETavikScriptMessage::DEBUG_IMAGE_DISPLAY));
  Params.WriteInt32(width);
  Params.WriteInt32(height);
  Invoke();
}

void TTavikScriptCommunication::DebugImageDisplayXY(int32_t x, int32_t y, int32_t width, int32_t height) {
  TExchange exchange(*this, static_cast<int32_t>(ETavikScriptMessage::DEBUG_IMAGE_DISPLAY_XY));
  Params.WriteInt32(x);
  Params.WriteInt32(y);
  Params.WriteInt32(width);
  Params.WriteInt32(height);
  Invoke();
}

void TTavikScriptCommunication::DebugImageDraw(const TTavikImage* image, bool show, bool ensureVisible) {
  if (image == nullptr || image->Width() == 0 || image->Height() == 0) return;
  CheckSendable("debug image", "pixels", size_t(image->Width()), size_t(image->Height()));
  Streamed(ETavikScriptMessage::DEBUG_IMAGE_DRAW, [&] {
    Output.WriteInt32(image->Width());
    Output.WriteInt32(image->Height());
    Output.WriteBoolean(show);
    Output.WriteBoolean(ensureVisible);
    Output.Write(image->Data(), size_t(image->Width()) * size_t(image->Height()) * sizeof(TColorBGRA));
  });
}

void TTavikScriptCommunication::DebugMatrixDraw(const TSingleMatrix& matrix, int32_t colorMapType, bool show,
                                                bool ensureVisible) {
  if (matrix.empty() || matrix[0].empty()) return;
  const size_t width = matrix[0].size();
  // Every row sends the first row's width of values; a shorter row would
  // send memory beyond it.
  for (size_t y = 1; y < matrix.size(); y++)
    if (matrix[y].size() < width)
      RaiseTavikException("DebugMatrixDraw: row %u has %u values, expected %u", y, matrix[y].size(), width);
  CheckSendable("debug matrix", "values", width, matrix.size());
  Streamed(ETavikScriptMessage::DEBUG_MATRIX_DRAW, [&] {
    Output.WriteInt32(static_cast<int32_t>(width));
    Output.WriteInt32(static_cast<int32_t>(matrix.size()));
    Output.WriteBoolean(show);
    Output.WriteBoolean(ensureVisible);
    Output.WriteInt32(colorMapType);
    for (const TSingleArray& row : matrix) Output.Write(row.data(), width * sizeof(float));
  });
}

TDebugImageHeader ReadDebugImageHeader(TTavikIPCInputStream& input) {
  TDebugImageHeader header;
  header.Width = input.ReadInt32();
  header.Height = input.ReadInt32();
  header.Show = input.ReadBoolean();
  header.EnsureVisible = input.ReadBoolean();
  CheckStreamedSize("debug image", header.Width, header.Height);
  return header;
}

TDebugImageData ReadDebugImage(TTavikIPCInputStream& input) {
  TDebugImageData data;
  static_cast<TDebugImageHeader&>(data) = ReadDebugImageHeader(input);
  data.Pixels.resize(size_t(data.Width) * size_t(data.Height));
  input.Read(data.Pixels.data(), data.Pixels.size() * sizeof(TColorBGRA));
  return data;
}

TDebugMatrixData ReadDebugMatrix(TTavikIPCInputStream& input) {
  TDebugMatrixData data;
  data.Width = input.ReadInt32();
  data.Height = input.ReadInt32();
  data.Show = input.ReadBoolean();
  data.EnsureVisible = input.ReadBoolean();
  data.ColorMapType = input.ReadInt32();
  CheckStreamedSize("debug matrix", data.Width, data.Height);
  data.Matrix.assign(size_t(data.Height), TSingleArray(size_t(data.Width)));
  for (TSingleArray& row : data.Matrix) input.Read(row.data(), row.size() * sizeof(float));
  return data;
}
