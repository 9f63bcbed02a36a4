// The HTTP client, the URL helpers and TCP sockets for scripts, and the
// client every script starts with. URL schemes, redirects and certificate
// checks are the client's own rules; nothing here adds or relaxes one.
#include "bindings/binding.h"
#include "bindings/imports.h"
#include "bindings/script_objectutil.h"
#include "core/httpclient.h"
#include "core/internetsocket.h"
#include "core/json.h"
#include "core/ssl.h"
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
  static const TDeclaration table[] = {
      Property<"EHTTPStatus", "AsInteger", "Integer", [](int32_t code) { return code; }, nullptr>(),
      Property<"EHTTPStatus", "AsString", "String", [](int32_t code) { return HTTPStatusAsString(Status(code)); },
               nullptr>(),
      Func<"function THTTPClient.Construct: THTTPClient; static; overload;",
           [] { return TNewObject<TTavikHTTPClient>{new TTavikHTTPClient}; }>(),
      Func<"function THTTPClient.Construct(Proxy: String; Auth: String = \"\"): THTTPClient; static; overload",
           [](S proxy, S auth) { return TNewObject<TTavikHTTPClient>{new TTavikHTTPClient(proxy, auth)}; }>(),
      Func<"procedure THTTPClient.Destroy;", [](TScriptObjectValue self) { FreeScriptObject(self); }>(),
      Property<"THTTPClient", "ReadWriteTimeout", "Integer", [](TClient c) { return c->ReadWriteTimeout; },
               [](TClient c, int32_t ms) { c->ReadWriteTimeout = ms; }>(),
      Property<"THTTPClient", "ConnectTimeout", "Integer", [](TClient c) { return c->ConnectTimeout; },
               [](TClient c, int32_t ms) { c->ConnectTimeout = ms; }>(),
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
  static const TDeclaration setup[] = {
      Section("!Hidden"),
      Func<"function _HTTPClientCreate: THTTPClient;", [] {
        auto* client = new TTavikHTTPClient;
        client->FreeOnTerminate = true;
        return TNewObject<TTavikHTTPClient>{client};
      }>(),
      Section("Web"),
  };
  static const TDeclaration sockets[] = {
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
      // The explicit opt-out of the certificate checks of a TLS socket.
      Property<"TInternetSocket", "VerifyPeer", "Boolean", [](TInternetSocket* s) { return s->VerifyPeer; },
               [](TInternetSocket* s, bool verify) { s->VerifyPeer = verify; }>(),
      Func<"function LoadSSL(Debug: Boolean = False): Boolean", [](bool debug) { return LoadSSL(debug); }>(),
  };
  Declare(script, client);
  Declare(script, table);
  TScriptCompiler& compiler = *script.Compiler();
  compiler.addGlobalVar("THTTPClient", "[]", "HTTPClient")->Used = 1;
  // Ahead of the script: its statements start with a working client.
  Declare(script, setup);
  compiler.addDelayedCode("begin HTTPClient := _HTTPClientCreate(); end;", "!WebSetup", false, true);
  Declare(script, sockets);
}
