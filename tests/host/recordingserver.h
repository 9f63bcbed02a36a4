// The IDE's end of a script channel as the tests need it: records every
// request and answers the queries with fixed values.
#pragma once

#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "host/scriptcommunication.h"

// The payload encodings of the channel, for comparing recorded requests.
inline std::string Int32Bytes(int32_t v) {
  TTavikMemoryStream s;
  s.WriteInt32(v);
  return std::string(reinterpret_cast<const char*>(s.Data()), 4);
}
inline std::string StringBytes(const std::string& text) { return Int32Bytes(int32_t(text.size())) + text; }

struct TRecord {
  int32_t ID;
  std::string Payload;
};

class TRecordingServer final : public TTavikIPCServer {
public:
  ~TRecordingServer() override { Stop(); }

  std::vector<TRecord> Records() {
    std::lock_guard<std::mutex> guard(FLock);
    return FRecords;
  }
  std::vector<TDebugImageData> Images;
  std::vector<TDebugMatrixData> Matrices;
  // The GET_SCRIPT reply; set before the script process starts.
  std::string ScriptName = "Untitled";
  std::string ScriptText = "begin\nend.";

  std::string LocalClientID() const {
    return EncodeChannelID(::dup(ClientDescriptors()[0]), ::dup(ClientDescriptors()[1]));
  }

protected:
  void OnMessage(int32_t id, TTavikMemoryStream& params, TTavikMemoryStream& result) override {
    std::lock_guard<std::mutex> guard(FLock);
    FRecords.push_back({id, std::string(reinterpret_cast<const char*>(params.Data()), params.Size())});
    switch (static_cast<ETavikScriptMessage>(id)) {
      case ETavikScriptMessage::GET_PID: result.WriteInt32(::getpid()); break;
      case ETavikScriptMessage::GET_TARGET_PID: result.WriteInt32(4242); break;
      case ETavikScriptMessage::GET_TARGET_WINDOW: result.WriteUInt64(0x1234567890ull); break;
      case ETavikScriptMessage::GET_SCRIPT:
        result.WriteString(ScriptName);
        result.WriteString(ScriptText);
        break;
      case ETavikScriptMessage::DEBUG_IMAGE_DRAW: Images.push_back(ReadDebugImage(RequestInput())); break;
      case ETavikScriptMessage::DEBUG_MATRIX_DRAW: Matrices.push_back(ReadDebugMatrix(RequestInput())); break;
      default: break;
    }
  }

private:
  std::mutex FLock;
  std::vector<TRecord> FRecords;
};

