// Digests, base-N texts, one-time codes and compression for scripts, and
// the resource-pack writer and reader as script objects.
#include "bindings/binding.h"
#include "bindings/imports.h"
#include "bindings/script_objectutil.h"
#include "core/compress.h"
#include "core/containers.h"
#include "core/digest.h"
#include "core/encoding.h"
#include "core/resource.h"
#include "image/image.h"

namespace {

using S = const std::string&;
using TWriter = TObjectArg<TTavikResourceWriter>;
using TReader = TObjectArg<TTavikResourceReader>;

// The script enumerations arrive as 4-byte ordinals in the native order.
EHashAlgo Hash(int32_t algo) { return static_cast<EHashAlgo>(algo); }
EBaseEncoding Base(int32_t encoding) { return static_cast<EBaseEncoding>(encoding); }
ECompressAlgo Compress(int32_t algo) { return static_cast<ECompressAlgo>(algo); }

}  // namespace

void ImportEncoding(TTavikScript& script) {
  static constexpr TDeclaration table[] = {
      Type("EHashAlgo", "enum(CRC32, CRC64, MD4, MD5, SHA1, SHA256, SHA512)"),
      Type("EBaseEncoding", "enum(b64URL, b64, b32, b32Hex, b16)"),
      Func<"function HOTPCalculateToken(Secret: String; Counter: Integer): Integer",
           [](S secret, int32_t counter) { return HOTPCalculateToken(secret, counter); }>(),
      Func<"function TOTPCalculateToken(Secret: String): Integer", [](S secret) { return TOTPCalculateToken(secret); }>(),
      Func<"function BaseEncode(Encoding: EBaseEncoding; const S: String): String",
           [](int32_t e, S s) { return BaseEncode(Base(e), s); }>(),
      Func<"function BaseDecode(Encoding: EBaseEncoding; const S: String): String",
           [](int32_t e, S s) { return BaseDecode(Base(e), s); }>(),
      Func<"function HashData(Algo: EHashAlgo; Data: Pointer; Len: Int32): String",
           [](int32_t a, const void* data, int32_t len) { return HashData(Hash(a), data, len); }>(),
      Func<"function HashString(Algo: EHashAlgo; S: String): String", [](int32_t a, S s) { return HashString(Hash(a), s); }>(),
      Func<"function HashFile(Algo: EHashAlgo; FileName: String): String",
           [](int32_t a, S file) { return HashFile(Hash(a), file); }>(),
      Func<"function Hash32(Data: Pointer; Len: Int32; Seed: UInt32 = 0): UInt32; overload",
           [](const void* data, int32_t len, uint32_t seed) { return Hash32(data, len, seed); }>(),
      Func<"function Hash32(S: String; Seed: UInt32 = 0): UInt32; overload",
           [](S s, uint32_t seed) { return Hash32(s, seed); }>(),
      Type("ECompressAlgo", "enum(ZLIB, SYNLZ, GZ, RLE)"),
      Func<"procedure CompressData(Algo: ECompressAlgo; InData: Pointer; InSize: Int64; var OutData: Pointer; out "
           "OutSize: Int64; Truncate: Boolean = True);",
           [](int32_t a, const void* in, int64_t size, void*& out, int64_t& outSize, bool truncate) {
             CompressData(Compress(a), in, size, out, outSize, truncate);
           }>(),
      Func<"function CompressBytes(Algo: ECompressAlgo; Bytes: TByteArray): TByteArray",
           [](int32_t a, const TByteArray& bytes) { return CompressBytes(Compress(a), bytes); }>(),
      Func<"function CompressString(Algo: ECompressAlgo; Encoding: EBaseEncoding; Str: String): String",
           [](int32_t a, int32_t e, S s) { return CompressString(Compress(a), Base(e), s); }>(),
      Func<"procedure DecompressData(Algo: ECompressAlgo; InData: Pointer; InSize: Int64; var OutData: Pointer; out "
           "OutSize: Int64; Truncate: Boolean = True);",
           [](int32_t a, const void* in, int64_t size, void*& out, int64_t& outSize, bool truncate) {
             DecompressData(Compress(a), in, size, out, outSize, truncate);
           }>(),
      Func<"function DecompressBytes(Algo: ECompressAlgo; Bytes: TByteArray): TByteArray",
           [](int32_t a, const TByteArray& bytes) { return DecompressBytes(Compress(a), bytes); }>(),
      Func<"function DecompressString(Algo: ECompressAlgo; Encoding: EBaseEncoding; Str: String): String",
           [](int32_t a, int32_t e, S s) { return DecompressString(Compress(a), Base(e), s); }>(),

      Section(""),
      Type("TResourceWriter", ScriptObjectTypeText),
      Type("TResourceReader", ScriptObjectTypeText),
      Func<"function TResourceWriter.Construct: TResourceWriter; static;",
           [] { return TNewObject<TTavikResourceWriter>{new TTavikResourceWriter}; }>(),
      Func<"procedure TResourceWriter.Destroy;", [](TScriptObjectValue self) { FreeScriptObject(self); }>(),
      Func<"procedure TResourceWriter.Add(Name: String; Data: Pointer; DataSize: Integer);",
           [](TWriter w, S name, const void* data, int32_t size) { w->Add(name, data, size); }>(),
      Func<"procedure TResourceWriter.AddString(Name: String; Str: String);",
           [](TWriter w, S name, S s) { w->AddString(name, s); }>(),
      Func<"procedure TResourceWriter.AddImage(Name: String; Image: TImage);",
           [](TWriter w, S name, TObjectArg<TTavikImage> image) { w->AddImage(name, *image); }>(),
      Func<"procedure TResourceWriter.AddImages(Directory: String; Mask: String; Recursive: Boolean = False);",
           [](TWriter w, S dir, S mask, bool recursive) { w->AddImages<TTavikImage>(dir, mask, recursive); }>(),
      Func<"procedure TResourceWriter.AddFiles(Directory: String; Mask: String; Recursive: Boolean = False);",
           [](TWriter w, S dir, S mask, bool recursive) { w->AddFiles(dir, mask, recursive); }>(),
      Func<"procedure TResourceWriter.Save(FileName: String);", [](TWriter w, S file) { w->Save(file); }>(),

      Func<"function TResourceReader.Construct(FileName: String): TResourceReader; static;",
           [](S file) { return TNewObject<TTavikResourceReader>{new TTavikResourceReader(file)}; }>(),
      Func<"procedure TResourceReader.Destroy;", [](TScriptObjectValue self) { FreeScriptObject(self); }>(),
      Func<"property TResourceReader.Names: TStringArray;", [](TReader r) { return r->Names(); }>(),
      Func<"property TResourceReader.Count: Integer;", [](TReader r) { return r->Count(); }>(),
      Func<"property TResourceReader.Name(Index: Integer): String;", [](TReader r, int32_t i) { return r->Name(i); }>(),
      Func<"property TResourceReader.Hash(Index: Integer): UInt32;", [](TReader r, int32_t i) { return r->Hash(i); }>(),
      Func<"property TResourceReader.CompressAlgo(Index: Integer): UInt8;",
           [](TReader r, int32_t i) { return r->CompressAlgo(i); }>(),
      Func<"property TResourceReader.CompressedSize(Index: Integer): UInt32;",
           [](TReader r, int32_t i) { return r->CompressedSize(i); }>(),
      Func<"property TResourceReader.UncompressedSize(Index: Integer): UInt32;",
           [](TReader r, int32_t i) { return r->UncompressedSize(i); }>(),
      Func<"function TResourceReader.Find(Name: String): Integer;", [](TReader r, S name) { return r->Find(name); }>(),
      Func<"function TResourceReader.Load(Index: Integer): TByteArray; overload",
           [](TReader r, int32_t i) { return r->Load(i); }>(),
      Func<"function TResourceReader.Load(Name: String): TByteArray; overload", [](TReader r, S n) { return r->Load(n); }>(),
      Func<"function TResourceReader.LoadString(Index: Integer): String; overload",
           [](TReader r, int32_t i) { return r->LoadString(i); }>(),
      Func<"function TResourceReader.LoadString(Name: String): String; overload",
           [](TReader r, S n) { return r->LoadString(n); }>(),
      // The image is the script's.
      Func<"function TResourceReader.LoadImage(Index: Integer): TImage; overload",
           [](TReader r, int32_t i) { return r->LoadImage<TTavikImage>(i); }>(),
      Func<"function TResourceReader.LoadImage(Name: String): TImage; overload",
           [](TReader r, S n) { return r->LoadImage<TTavikImage>(n); }>(),
      Func<"function TResourceReader.Save(Index: Integer; FileName: String): Boolean; overload;",
           [](TReader r, int32_t i, S file) { return r->Save(i, file); }>(),
      Func<"function TResourceReader.Save(Name: String; FileName: String): Boolean; overload;",
           [](TReader r, S n, S file) { return r->Save(n, file); }>(),
      Func<"procedure TResourceReader.Unload;", [](TReader r) { r->Unload(); }>(),
  };
  Declare(script, table);
}
