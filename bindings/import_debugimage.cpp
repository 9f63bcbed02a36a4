// Showing images and Single matrices in the IDE's debug-image window: the
// channel requests as routines, and Show routines that draw shapes on an
// image (a fresh one, or the target's picture) and send it.
#include "bindings/binding.h"
#include "bindings/imports.h"
#include "bindings/script_objectutil.h"
#include "host/script.h"
#include "image/image.h"

namespace {

// Every primitive needs the channel; without it the routine the script
// called names itself.
TTavikScriptCommunication& Channel(TTavikScript& script, const char* name) {
  RequireCommunication(script, name);
  return *script.Communication();
}

// The channel is checked before the image: a script without the IDE hears
// that first. A nil image sends nothing, as an empty one does.
void DrawImage(TTavikScript& script, const char* name, TScriptObjectValue image, bool show, bool ensureVisible,
               const char* header) {
  TTavikScriptCommunication& channel = Channel(script, name);
  channel.DebugImageDraw(ScriptObjectInstanceOrNil<TTavikImage>(image, header), show, ensureVisible);
}

// The body of a Show routine over shapes: an image reaching from (0, 0) to
// the shapes' far corner, so image and shape coordinates agree, or the
// target's picture for ShowOnTarget.
std::string ShowBody(const char* routine, const char* bounds, const char* draw, bool onTarget) {
  std::string body = "var\n  Image: TImage;\n";
  if (!onTarget) body += "  B: TBox;\n";
  // The channel first, under the routine's own name rather than that of
  // the primitive it ends in.
  body += std::string("begin\n  _RequireTavikCommunication('") + routine + "');\n";
  if (onTarget) {
    body += "  Image := Target.GetImage();\n";
  } else {
    body += std::string("  B := ") + bounds + ";\n";
    body += "  Image := new TImage(B.X1 + B.Width, B.Y1 + B.Height);\n";
  }
  body += std::string("  Image.") + draw + ";\n  Image.Show();\nend;";
  return body;
}

// The shape kinds the Show routines take: the header's parameters, the
// union of the shapes and the drawing call; a one-element kind names its
// parameter instead and forwards to the array form before it.
struct TShowKind {
  const char* Params;
  const char* Bounds;
  const char* Draw;
  const char* Single = nullptr;
};
const TShowKind SHOW_KINDS[] = {
    {"(Boxes: TBoxArray; Filled: Boolean = False)", "Boxes.Merge()", "DrawBoxArray(Boxes, Filled)"},
    {"(Box: TBox; Filled: Boolean = False)", "", "", "Box"},
    {"(TPA: TPointArray)", "TPA.Bounds()", "DrawTPA(TPA)"},
    {"(ATPA: T2DPointArray)", "ATPA.Bounds()", "DrawATPA(ATPA)"},
    {"(Quads: TQuadArray; Filled: Boolean = False)", "Quads.Merge().Bounds", "DrawQuadArray(Quads, Filled)"},
    {"(Quad: TQuad; Filled: Boolean = False)", "", "", "Quad"},
};

}  // namespace

void ImportDebugImage(TTavikScript& script) {
  static constexpr TDeclaration primitives[] = {
      Method<"procedure DebugImageSetMaxSize(MaxWidth, MaxHeight: Integer);",
             [](TTavikScript& s, int32_t w, int32_t h) { Channel(s, "DebugImageSetMaxSize").DebugImageSetMaxSize(w, h); }>(),
      Method<"procedure DebugImageDisplay(Width, Height: Integer); overload",
             [](TTavikScript& s, int32_t w, int32_t h) { Channel(s, "DebugImageDisplay").DebugImageDisplay(w, h); }>(),
      Method<"procedure DebugImageDisplay(X, Y, Width, Height: Integer); overload",
             [](TTavikScript& s, int32_t x, int32_t y, int32_t w, int32_t h) {
               Channel(s, "DebugImageDisplay").DebugImageDisplayXY(x, y, w, h);
             }>(),
      Method<"procedure DebugImageClose", [](TTavikScript& s) { Channel(s, "DebugImageClose").DebugImageClose(); }>(),
      Method<"procedure DebugImageUpdate(Image: TImage)", [](TTavikScript& s, TScriptObjectValue image) {
        DrawImage(s, "DebugImageUpdate", image, false, false, "procedure DebugImageUpdate(Image: TImage)");
      }>(),
      Method<"procedure DebugImageShow(Image: TImage; EnsureVisible: Boolean = True)",
             [](TTavikScript& s, TScriptObjectValue image, bool ensureVisible) {
               DrawImage(s, "DebugImageShow", image, true, ensureVisible, "procedure DebugImageShow(Image: TImage)");
             }>(),
      Method<"procedure DebugMatrixUpdate(Matrix: TSingleMatrix; ColorMapType: Integer = 0)",
             [](TTavikScript& s, const TSingleMatrix& m, int32_t colorMap) {
               Channel(s, "DebugMatrixUpdate").DebugMatrixDraw(m, colorMap, false, false);
             }>(),
      Method<"procedure DebugMatrixShow(Matrix: TSingleMatrix; ColorMapType: Integer = 0; EnsureVisible: Boolean = "
             "True)",
             [](TTavikScript& s, const TSingleMatrix& m, int32_t colorMap, bool ensureVisible) {
               Channel(s, "DebugMatrixShow").DebugMatrixDraw(m, colorMap, true, ensureVisible);
             }>(),
      Method<"procedure _RequireTavikCommunication(Routine: String);",
             [](TTavikScript& s, const std::string& routine) { RequireCommunication(s, routine.c_str()); }>(),
      Section("Image"),
      Source("procedure TImage.Show(EnsureVisible: Boolean = True);",
             "begin\n  _RequireTavikCommunication('TImage.Show');\n  DebugImageShow(Self, EnsureVisible);\nend;"),
      Section("Debug Image"),
      Source("procedure Show(Matrix: TIntegerMatrix); overload;",
             "var\n  Image: TImage;\nbegin\n  _RequireTavikCommunication('Show');\n  Image := new TImage();\n"
             "  Image.FromMatrix(Matrix);\n"
             "  Image.Show();\nend;"),
      Source("procedure Show(Matrix: TSingleMatrix; ColorMapType: Integer = 0; EnsureVisible: Boolean = True); "
             "overload;",
             "begin\n  _RequireTavikCommunication('Show');\n  DebugMatrixShow(Matrix, ColorMapType, EnsureVisible);\nend;"),
  };
  Declare(script, primitives);

  // The shape routines, generated from one table in both forms; the texts
  // live until Declare has parsed them.
  std::vector<std::string> texts;
  texts.reserve(std::size(SHOW_KINDS) * 4);
  std::vector<TDeclaration> shapes;
  for (const char* routine : {"Show", "ShowOnTarget"}) {
    const bool onTarget = std::string(routine) == "ShowOnTarget";
    for (const TShowKind& kind : SHOW_KINDS) {
      const std::string& header = texts.emplace_back(Format("procedure %s%s; overload;", routine, kind.Params));
      const std::string& body =
          texts.emplace_back(kind.Single == nullptr ? ShowBody(routine, kind.Bounds, kind.Draw, onTarget)
                                                    : Format("begin\n  %s([%s], Filled);\nend;", routine, kind.Single));
      shapes.push_back(Source(header.c_str(), body.c_str()));
    }
  }
  Declare(script, shapes);
}
