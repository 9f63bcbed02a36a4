// The fourteen messages between a script process and the IDE that started
// it, and the script end's one operation per message. Every message is a
// request of the script answered by one reply.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/matrix.h"
#include "host/ipc.h"
#include "image/image.h"

#define TAVIK_SCRIPT_MESSAGES(X) \
  X(SET_TITLE)                   \
  X(GET_PID)                     \
  X(GET_TARGET_PID)              \
  X(GET_TARGET_WINDOW)           \
  X(GET_SCRIPT)                  \
  X(SCRIPT_ERROR)                \
  X(SCRIPT_STATE_CHANGED)        \
  X(SHOW_TRAY_NOTIFICATION)      \
  X(DEBUG_IMAGE_DRAW)            \
  X(DEBUG_IMAGE_SET_MAX_SIZE)    \
  X(DEBUG_IMAGE_CLOSE)           \
  X(DEBUG_IMAGE_DISPLAY)         \
  X(DEBUG_IMAGE_DISPLAY_XY)      \
  X(DEBUG_MATRIX_DRAW)

enum class ETavikScriptMessage : int32_t {
#define TAVIK_SCRIPT_MESSAGE_ENUM(name) name,
  TAVIK_SCRIPT_MESSAGES(TAVIK_SCRIPT_MESSAGE_ENUM)
#undef TAVIK_SCRIPT_MESSAGE_ENUM
};
constexpr int32_t SCRIPT_MESSAGE_COUNT = static_cast<int32_t>(ETavikScriptMessage::DEBUG_MATRIX_DRAW) + 1;
// "SET_TITLE" ...; empty for an id that is none of the messages.
std::string ScriptMessageName(int32_t messageID);

// The state codes of standard input and of SCRIPT_STATE_CHANGED. Any other
// value may travel too: the script process reports every code it received.
enum class ETavikScriptState : int32_t {
  STATE_PAUSED = 0,
  STATE_STOP = 1,
  STATE_RUNNING = 2,
  STATE_NONE = 3,
};

// Reply of GET_SCRIPT.
struct TScriptSource {
  std::string Name;  // the tab's title, used as the script's file name
  std::string Text;
};

// The script process's end of the channel; any thread may use it.
class TTavikScriptCommunication : public TTavikIPCClient {
public:
  using TTavikIPCClient::TTavikIPCClient;

  void SetTitle(const std::string& title);
  int32_t GetPID();
  int32_t GetTargetPID();
  uint64_t GetTargetWindow();
  TScriptSource GetScript();
  // The payload carries the file name before line and column.
  void ScriptError(const std::string& message, int32_t line, int32_t column, const std::string& fileName);
  void ScriptStateChanged(int32_t state);
  void ShowTrayNotification(const std::string& title, const std::string& message, int32_t timeout);
  void DebugImageSetMaxSize(int32_t maxWidth, int32_t maxHeight);
  // Sends nothing for an absent or empty image; raises before sending one
  // of more than IPC_MAX_PAYLOAD_SIZE bytes, which the IDE would refuse.
  void DebugImageDraw(const TTavikImage* image, bool show, bool ensureVisible);
  void DebugImageClose();
  void DebugImageDisplay(int32_t width, int32_t height);
  void DebugImageDisplayXY(int32_t x, int32_t y, int32_t width, int32_t height);
  // Width is the first row's length; sends nothing when it or the row count
  // is 0, and raises before sending when a later row is shorter or the
  // values take more than IPC_MAX_PAYLOAD_SIZE bytes.
  void DebugMatrixDraw(const TSingleMatrix& matrix, int32_t colorMapType, bool show, bool ensureVisible);

private:
  // A streamed request: header of size 0, the data written straight into
  // the pipe, then the ordinary reply.
  template <class WriteData>
  void Streamed(ETavikScriptMessage message, WriteData&& write);
};

// The receiving side of the two streamed messages, for the IDE end's
// handlers: reads exactly the bytes that follow the header from the request
// pipe. Dimensions are checked before anything is allocated: both must be
// positive and the data at most IPC_MAX_PAYLOAD_SIZE bytes.
struct TDebugImageHeader {
  int32_t Width = 0, Height = 0;
  bool Show = false, EnsureVisible = false;
};
// The header alone, checked; Height rows of Width B, G, R, A pixels follow.
TDebugImageHeader ReadDebugImageHeader(TTavikIPCInputStream& input);

struct TDebugImageData : TDebugImageHeader {
  std::vector<TColorBGRA> Pixels;  // row by row from the top
};
TDebugImageData ReadDebugImage(TTavikIPCInputStream& input);

struct TDebugMatrixData {
  int32_t Width = 0, Height = 0;
  bool Show = false, EnsureVisible = false;
  int32_t ColorMapType = 0;
  TSingleMatrix Matrix;
};
TDebugMatrixData ReadDebugMatrix(TTavikIPCInputStream& input);
