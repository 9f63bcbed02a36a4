// The HTTP client, the URL helpers and TCP sockets for scripts, and the
// client every script starts with. URL schemes, redirects and certificate
// checks are the client's own rules; nothing here adds or relaxes one.
#include "bindings/binding.h"
#include "bindings/imports.h"
#include "bindings/script_callbacks.h"
#include "bindings/script_objectutil.h"
#include "core/httpclient.h"
#include "core/internetsocket.h"
#include "core/json.h"
#include "core/ssl.h"
#include "engine/foundation/nlffiwrappers.h"
#include "host/script.h"
#include "host/scriptcompiler.h"
#include "target/platform/nativeinterface.h"

namespace {

using S = const std::string&;
using TClient = TObjectArg<TTavikHTTPClient>;

// "enum(CONTINUE = 100,...);" from the native table, so the two always agree.
std::string StatusTypeText() {
  std::string text;
#define TAVIK_HTTP_STATUS_ENTRY(name, code) text += std::string(text.empty() ? "" : ",") + #name " = " #code;
  TAVIK_HTTP_STATUSES(TAVIK_HTTP_STATUS_ENTRY)
#undef TAVIK_HTTP_STATUS_ENTRY
  return "enum(" + text + ");";
}

EHTTPStatus Status(int32_t code) { return static_cast<EHTTPStatus>(code); }
int32_t Code(EHTTPStatus status) { return static_cast<int32_t>(status); }

// A JSON value the result object owns.
struct TJSONResult {
  TJSONItem* Item;
};

// --- Events. Each native event holds a bridge that keeps the script's
// value, so that reading the property gives it back unchanged.

using TSocket = TInternetSocket*;
using TASyncSocket = TInternetSocketASync*;
using TServer = TInternetSocketServer*;

template <class Event, class Bridge>
TScriptCallback EventValue(const Event& event) {
  const Bridge* bridge = event.template target<Bridge>();
  return bridge == nullptr ? TScriptCallback{} : bridge->Method;
}

// The bridges of events fired off the script's own calls take its gate too.
template <class Bridge, class Event, class... Gate>
void SetEvent(Event& event, TScriptCallback method, Gate... gate) {
  if (method.Assigned())
    event = Bridge{method, std::move(gate)...};
  else
    event = nullptr;
}

// The client's events fire during a request the script made, on its own
// thread: a handler's error ends the request and reaches the script there.
template <class Call>
void RunClientEvent(TTavikHTTPClient* client, Call call) {
  void* sender = nullptr;
  MakeScriptObject(&sender, client, false);
  {
    TNativeCallScope scope;
    call(sender);
  }
  if (NoltDecRef(sender)) NoltArrayFree(sender);
  if (std::exception_ptr error = TakeFFIPendingError()) std::rethrow_exception(error);
}

struct TDownloadBridge {
  using TEntry = void (*)(void* self, void* sender, void* url, void* contentType, int64_t position, int64_t size);
  TScriptCallback Method;
  void operator()(TTavikHTTPClient* client, S url, S contentType, int64_t position, int64_t size) const {
    TManagedString u(NewAnsi(url)), t(NewAnsi(contentType));
    RunClientEvent(client, [&](void* sender) {
      reinterpret_cast<TEntry>(Method.Code)(Method.Data, sender, u.Get(), t.Get(), position, size);
    });
  }
};

// The extractor counts through the archive; scripts get the request's URL
// and how far it got in percent.
struct TExtractBridge {
  using TEntry = void (*)(void* self, void* sender, void* url, double percent);
  TScriptCallback Method;
  void operator()(TTavikHTTPClient* client, S, int64_t position, int64_t size) const {
    TManagedString u(NewAnsi(client->URL));
    const double percent = size > 0 ? 100.0 * static_cast<double>(position) / static_cast<double>(size) : 0;
    RunClientEvent(client, [&](void* sender) { reinterpret_cast<TEntry>(Method.Code)(Method.Data, sender, u.Get(), percent); });
  }
};

// Socket and server events fire on their reader and client threads, past
// the script's own calls: they pass the script's gate, and a handler's
// error is reported as a script thread's.
struct TSocketBridge {
  using TEntry = void (*)(void* self, TASyncSocket socket);
  TScriptCallback Method;
  std::shared_ptr<TScriptCallbackGate> Gate;
  void operator()(TASyncSocket socket) const {
    Gate->Pass([&] { reinterpret_cast<TEntry>(Method.Code)(Method.Data, socket); }, [socket] { socket->Close(); });
  }
};

// The sockets the server hands to a handler, which the server frees when
// the handler returns: the script may use them but not free them.
TThreadsafePointerSet<TInternetSocket>& Served() {
  static auto* served = new TThreadsafePointerSet<TInternetSocket>;  // outlives every client thread
  return *served;
}

struct THandleClientBridge {
  using TEntry = void (*)(void* self, TServer sender, TSocket sock);
  TScriptCallback Method;
  std::shared_ptr<TScriptCallbackGate> Gate;
  void operator()(TServer server, TSocket sock) const {
    Served().Insert(sock);
    // A handler blocked on its client is woken when the script ends.
    Gate->Pass([&] { reinterpret_cast<TEntry>(Method.Code)(Method.Data, server, sock); }, [sock] { sock->Close(); });
    Served().Erase(sock);
  }
};

struct TAllowClientBridge {
  using TEntry = void (*)(void* self, TServer sender, void* address, int32_t count, uint8_t* allow);
  TScriptCallback Method;
  std::shared_ptr<TScriptCallbackGate> Gate;
  void operator()(TServer server, S address, int32_t count, bool& allow) const {
    TManagedString a(NewAnsi(address));
    uint8_t value = allow ? 1 : 0;
    Gate->Pass([&] { reinterpret_cast<TEntry>(Method.Code)(Method.Data, server, a.Get(), count, &value); });
    allow = value != 0;
  }
};

void FreeSocket(TSocket& socket) {
  if (socket == nullptr) return;
  if (Served().Contains(socket)) RaiseTavikException("TInternetSocket.Free: The server frees the sockets it hands over");
  delete socket;
  socket = nullptr;
}

// A property setter of an event that needs the script's gate: a hidden
// routine bound to the script, and the property as script source over it.
#define TAVIK_GATED_EVENT(Owner, Prop, EventType)                                                  \
  Source("property " Owner "." Prop "(Value: " EventType ");", "begin\n  _Set" Owner Prop "(Self, Value);\nend;")

}  // namespace

template <>
struct TScriptValue<TJSONResult> {
  static constexpr bool Managed = true;
  static constexpr size_t Size = sizeof(void*);
  // The fresh result record holds nothing yet.
  static void Store(void* slot, TJSONResult value) {
    MakeScriptObject(slot, nullptr, true);
    void* instance = value.Item;
    std::memcpy(&static_cast<TScriptObjectRecord*>(LoadManaged(slot))->Instance, &instance, sizeof instance);
  }
};

void ImportWeb(TTavikScript& script) {
  static const std::string statusText = StatusTypeText();
  const TDeclaration client[] = {
      Type("THTTPClient", ScriptObjectTypeText),
      Type("EHTTPStatus", statusText.c_str()),
  };
  static constexpr TDeclaration table[] = {
      Property<"EHTTPStatus", "AsInteger", "Integer", [](int32_t code) { return code; }, nullptr>(),
      Property<"EHTTPStatus", "AsString", "String", [](int32_t code) { return HTTPStatusAsString(Status(code)); },
               nullptr>(),
      Callback("THTTPDownloadingEvent",
               "procedure(Sender: THTTPClient; URL, ContentType: String; Position, Size: Int64) of object"),
      Callback("THTTPExtractingEvent", "procedure(Sender: THTTPClient; URL: String; Percent: Double) of object"),
      Func<"function THTTPClient.Construct: THTTPClient; static; overload;",
           [] { return TNewObject<TTavikHTTPClient>{new TTavikHTTPClient}; }>(),
      Func<"function THTTPClient.Construct(Proxy: String; Auth: String = \"\"): THTTPClient; static; overload",
           [](S proxy, S auth) { return TNewObject<TTavikHTTPClient>{new TTavikHTTPClient(proxy, auth)}; }>(),
      Func<"procedure THTTPClient.Destroy;", [](TScriptObjectValue self) { FreeScriptObject(self); }>(),
      Property<"THTTPClient", "OnDownloadProgress", "THTTPDownloadingEvent",
               [](TClient c) { return EventValue<TTavikHTTPClient::TDownloadingEvent, TDownloadBridge>(c->OnDownloadProgress); },
               [](TClient c, TScriptCallback m) { SetEvent<TDownloadBridge>(c->OnDownloadProgress, m); }>(),
      Property<"THTTPClient", "OnExtractProgress", "THTTPExtractingEvent",
               [](TClient c) { return EventValue<TTavikHTTPClient::TExtractingEvent, TExtractBridge>(c->OnExtractProgress); },
               [](TClient c, TScriptCallback m) { SetEvent<TExtractBridge>(c->OnExtractProgress, m); }>(),
      Property<"THTTPClient", "ReadWriteTimeout", "Integer", [](TClient c) { return c->ReadWriteTimeout; },
               [](TClient c, int32_t ms) { c->ReadWriteTimeout = ms; }>(),
      Property<"THTTPClient", "ConnectTimeout", "Integer", [](TClient c) { return c->ConnectTimeout; },
               [](TClient c, int32_t ms) { c->ConnectTimeout = ms; }>(),
      Property<"THTTPClient", "MaxResponseSize", "Int64", [](TClient c) { return c->MaxResponseSize; },
               [](TClient c, int64_t bytes) { c->MaxResponseSize = bytes; }>(),
      // The explicit opt-out of certificate and host-name checks (on by default).
      Property<"THTTPClient", "VerifyPeer", "Boolean", [](TClient c) { return c->VerifyPeer; },
               [](TClient c, bool verify) { c->VerifyPeer = verify; }>(),
      Property<"THTTPClient", "Cookies", "TStringArray", [](TClient c) { return c->Cookies(); },
               [](TClient c, const TStringArray& cookies) { c->SetCookies(cookies); }>(),
      Property<"THTTPClient", "ResponseStatus", "EHTTPStatus", [](TClient c) { return Code(c->ResponseStatus()); },
               nullptr>(),
      Property<"THTTPClient", "ResponseHeaders", "TStringArray", [](TClient c) { return c->ResponseHeaders(); },
               nullptr>(),
      Func<"property THTTPClient.RequestHeader(Name: String): String;",
           [](TClient c, S name) { return c->RequestHeader(name); }>(),
      Func<"property THTTPClient.RequestHeader(Name: String; Value: String);",
           [](TClient c, S name, S value) { c->SetRequestHeader(name, value); }>(),
      Func<"property THTTPClient.ResponseHeader(Name: String): String;",
           [](TClient c, S name) { return c->ResponseHeader(name); }>(),

      Func<"procedure THTTPClient.Reset", [](TClient c) { c->Reset(); }>(),
      Func<"function THTTPClient.Get(URL: String): String", [](TClient c, S url) { return c->Get(url); }>(),
      Func<"function THTTPClient.GetJson(URL: String): TJsonItem",
           [](TClient c, S url) { return TJSONResult{c->GetJson(url).release()}; }>(),
      Func<"procedure THTTPClient.GetFile(URL, LocalFileName: String)", [](TClient c, S url, S file) { c->GetFile(url, file); }>(),
      Func<"procedure THTTPClient.GetZip(URL: String; OutputPath: String)",
           [](TClient c, S url, S path) { c->GetZip(url, path); }>(),
      Func<"function THTTPClient.Head(URL: String): EHTTPStatus", [](TClient c, S url) { return Code(c->Head(url)); }>(),
      Func<"function THTTPClient.Post(URL: String; Data: String): String", [](TClient c, S url, S d) { return c->Post(url, d); }>(),
      Func<"function THTTPClient.Patch(URL, PostData: String): String", [](TClient c, S url, S d) { return c->Patch(url, d); }>(),
      Func<"function THTTPClient.Put(URL, PostData: String): String", [](TClient c, S url, S d) { return c->Put(url, d); }>(),
      Func<"function THTTPClient.Delete(URL, PostData: String): String",
           [](TClient c, S url, S d) { return c->Delete(url, d); }>(),
      Func<"function THTTPClient.Options(URL, PostData: String): String",
           [](TClient c, S url, S d) { return c->Options(url, d); }>(),
      Func<"function THTTPClient.PostForm(URL: String; Data: String): String",
           [](TClient c, S url, S d) { return c->PostForm(url, d); }>(),
      Func<"function THTTPClient.PostFormFile(const URL, FieldName, FileName: string): String",
           [](TClient c, S url, S field, S file) { return c->PostFormFile(url, field, file); }>(),
      Func<"procedure URLOpenInBrowser(URL: String)", [](S url) { NativeInterface().OpenURL(url); }>(),
      Func<"function URLFetch(URL: String): String", [](S url) { return URLFetch(url); }>(),
      Func<"function URLFetchToFile(URL, FileName: String): Boolean", [](S url, S file) { return URLFetchToFile(url, file); }>(),
      Func<"function URLEncode(S: String): String", [](S s) { return URLEncode(s); }>(),
      Func<"function URLDecode(S: String): String", [](S s) { return URLDecode(s); }>(),
  };
  // The client every script starts with is freed at the end of the run
  // however the script ends (the program's own globals are not finalized
  // through their types), so it never shows as a leak.
  static constexpr TDeclaration setup[] = {
      Section("!Hidden"),
      Func<"function _HTTPClientCreate: THTTPClient;", [] {
        auto* client = new TTavikHTTPClient;
        client->FreeOnTerminate = true;
        return TNewObject<TTavikHTTPClient>{client};
      }>(),
      Section("Web"),
  };
  static constexpr TDeclaration sockets[] = {
      Section(""),
      Type("TInternetSocket", "type TBaseClass"),
      Func<"function TInternetSocket.Create(AHost: String; APort: UInt16; UseSSL: Boolean = False): TInternetSocket; static;",
           [](S host, uint16_t port, bool ssl) { return new TInternetSocket(host, port, ssl); }>(),
      Func<"procedure TInternetSocket.Connect;", [](TInternetSocket* s) { s->Connect(); }>(),
      Func<"procedure TInternetSocket.Close;", [](TInternetSocket* s) { s->Close(); }>(),
      Func<"function TInternetSocket.HasData: Boolean", [](TInternetSocket* s) { return s->HasData(); }>(),
      Func<"function TInternetSocket.Read(MaxLen: Integer = 8192): TByteArray;",
           [](TInternetSocket* s, int32_t n) { return s->Read(n); }>(),
      Func<"function TInternetSocket.ReadUntil(Seq: TByteArray; Timeout: Integer): TByteArray;",
           [](TInternetSocket* s, const TByteArray& seq, int32_t ms) { return s->ReadUntil(seq, ms); }>(),
      Func<"function TInternetSocket.ReadString(MaxLen: Integer = 8192): String;",
           [](TInternetSocket* s, int32_t n) { return s->ReadString(n); }>(),
      Func<"function TInternetSocket.ReadStringUntil(Seq: String; Timeout: Integer): String;",
           [](TInternetSocket* s, S seq, int32_t ms) { return s->ReadStringUntil(seq, ms); }>(),
      Func<"function TInternetSocket.Write(Data: TByteArray): Integer;",
           [](TInternetSocket* s, const TByteArray& data) { return s->Write(data); }>(),
      Func<"function TInternetSocket.WriteString(Str: String): Integer;",
           [](TInternetSocket* s, S text) { return s->WriteString(text); }>(),
      Property<"TInternetSocket", "LocalAddress", "String", [](TInternetSocket* s) { return s->LocalAddress(); }, nullptr>(),
      Property<"TInternetSocket", "RemoteAddress", "String", [](TInternetSocket* s) { return s->RemoteAddress(); },
               nullptr>(),
      Property<"TInternetSocket", "LastError", "Integer", [](TInternetSocket* s) { return s->LastError(); }, nullptr>(),
      Property<"TInternetSocket", "ConnectTimeout", "Integer", [](TInternetSocket* s) { return s->ConnectTimeout(); },
               [](TInternetSocket* s, int32_t ms) { s->SetConnectTimeout(ms); }>(),
      Property<"TInternetSocket", "ReadWriteTimeout", "Integer", [](TInternetSocket* s) { return s->ReadWriteTimeout(); },
               [](TInternetSocket* s, int32_t ms) { s->SetReadWriteTimeout(ms); }>(),
      Property<"TInternetSocket", "MaxReadUntil", "Int64", [](TInternetSocket* s) { return s->MaxReadUntil; },
               [](TInternetSocket* s, int64_t bytes) { s->MaxReadUntil = bytes; }>(),
      // The explicit opt-out of the certificate checks of a TLS socket.
      Property<"TInternetSocket", "VerifyPeer", "Boolean", [](TInternetSocket* s) { return s->VerifyPeer; },
               [](TInternetSocket* s, bool verify) { s->VerifyPeer = verify; }>(),
      // Not the server's sockets while it serves them: it frees them itself.
      Func<"procedure TInternetSocket.Free;", [](TSocket& s) { FreeSocket(s); }>(),

      // Derived from TInternetSocket, so that its routines reach the socket.
      Type("TInternetSocketASync", "type TInternetSocket"),
      Callback("TSocketDataEvent", "procedure(Socket: TInternetSocketASync) of object"),
      Callback("TSocketDisconnectEvent", "procedure(Socket: TInternetSocketASync) of object"),
      // The setters behind the gated events.
      Section("!Hidden"),
      Method<"procedure _SetTInternetSocketASyncOnData(Socket: TInternetSocketASync; Value: TSocketDataEvent);",
             [](TTavikScript& s, TASyncSocket socket, TScriptCallback m) {
               SetEvent<TSocketBridge>(socket->OnData, m, CallbackGateOf(s));
             }>(),
      Method<"procedure _SetTInternetSocketASyncOnDisconnect(Socket: TInternetSocketASync; Value: "
             "TSocketDisconnectEvent);",
             [](TTavikScript& s, TASyncSocket socket, TScriptCallback m) {
               SetEvent<TSocketBridge>(socket->OnDisconnect, m, CallbackGateOf(s));
             }>(),
      Section(""),
      Func<"function TInternetSocketASync.Create(AHost: String; APort: UInt16; UseSSL: Boolean = False): "
           "TInternetSocketASync; static;",
           [](S host, uint16_t port, bool ssl) { return new TInternetSocketASync(host, port, ssl); }>(),
      Property<"TInternetSocketASync", "OnData", "TSocketDataEvent",
               [](TASyncSocket s) { return EventValue<TInternetSocketASync::TEvent, TSocketBridge>(s->OnData); },
               nullptr>(),
      TAVIK_GATED_EVENT("TInternetSocketASync", "OnData", "TSocketDataEvent"),
      Property<"TInternetSocketASync", "OnDisconnect", "TSocketDisconnectEvent",
               [](TASyncSocket s) { return EventValue<TInternetSocketASync::TEvent, TSocketBridge>(s->OnDisconnect); },
               nullptr>(),
      TAVIK_GATED_EVENT("TInternetSocketASync", "OnDisconnect", "TSocketDisconnectEvent"),
      Property<"TInternetSocketASync", "Running", "Boolean", [](TASyncSocket s) { return s->Running(); }, nullptr>(),

      Type("TInternetSocketServer", "type TBaseClass"),
      Constructor<"TInternetSocketServer", "(Port: Integer)", [](int32_t port) { return new TInternetSocketServer(port); }>(),
      Constructor<"TInternetSocketServer", "(AHost: String; APort: Integer)",
                  [](S host, int32_t port) { return new TInternetSocketServer(host, port); }, true>(),
      Callback("THandleClientEvent", "procedure(Sender: TInternetSocketServer; Sock: TInternetSocket) of object"),
      Callback("TAllowClientEvent", "procedure(Sender: TInternetSocketServer; Address: String; ConnectionCount: "
                                    "Integer; var Allow: Boolean) of object"),
      Section("!Hidden"),
      Method<"procedure _SetTInternetSocketServerOnHandleClient(Server: TInternetSocketServer; Value: "
             "THandleClientEvent);",
             [](TTavikScript& s, TServer server, TScriptCallback m) {
               SetEvent<THandleClientBridge>(server->OnHandleClient, m, CallbackGateOf(s));
             }>(),
      Method<"procedure _SetTInternetSocketServerOnAllowClient(Server: TInternetSocketServer; Value: "
             "TAllowClientEvent);",
             [](TTavikScript& s, TServer server, TScriptCallback m) {
               SetEvent<TAllowClientBridge>(server->OnAllowClient, m, CallbackGateOf(s));
             }>(),
      Section(""),
      Func<"procedure TInternetSocketServer.Start", [](TServer s) { s->Start(); }>(),
      Func<"procedure TInternetSocketServer.Stop", [](TServer s) { s->Stop(); }>(),
      Property<"TInternetSocketServer", "Running", "Boolean", [](TServer s) { return s->Running(); }, nullptr>(),
      Property<"TInternetSocketServer", "ConnectionCount", "Integer", [](TServer s) { return s->ConnectionCount(); },
               nullptr>(),
      Property<"TInternetSocketServer", "MaxClients", "Integer", [](TServer s) { return int32_t(s->MaxClients); },
               [](TServer s, int32_t n) { s->MaxClients = n; }>(),
      Property<"TInternetSocketServer", "OnHandleClient", "THandleClientEvent",
               [](TServer s) {
                 return EventValue<TInternetSocketServer::THandleClientEvent, THandleClientBridge>(s->OnHandleClient);
               },
               nullptr>(),
      TAVIK_GATED_EVENT("TInternetSocketServer", "OnHandleClient", "THandleClientEvent"),
      Property<"TInternetSocketServer", "OnAllowClient", "TAllowClientEvent",
               [](TServer s) {
                 return EventValue<TInternetSocketServer::TAllowClientEvent, TAllowClientBridge>(s->OnAllowClient);
               },
               nullptr>(),
      TAVIK_GATED_EVENT("TInternetSocketServer", "OnAllowClient", "TAllowClientEvent"),

      Func<"function LoadSSL(Debug: Boolean = False): Boolean", [](bool debug) { return LoadSSL(debug); }>(),
  };
  Declare(script, client);
  Declare(script, table);
  TScriptCompiler& compiler = *script.Compiler();
  // Ahead of the script: its statements start with a working client. A
  // script that never names HTTPClient needs none: the client is made at the
  // name's first use.
  auto declareVar = [&compiler] { compiler.addGlobalVar("THTTPClient", "[]", "HTTPClient")->Used = 1; };
  auto declareSetup = [&compiler] {
    compiler.addDelayedCode("begin HTTPClient := _HTTPClientCreate(); end;", "!WebSetup", false, true);
  };
  const bool declareNow = compiler.InDumpMode();
  if (declareNow) declareVar();
  Declare(script, setup);
  compiler.DeclareNowOrOnFirstUse("HTTPClient", declareNow, [declareNow, declareVar, declareSetup] {
    if (!declareNow) declareVar();
    declareSetup();
  });
  Declare(script, sockets);
}
