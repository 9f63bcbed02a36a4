// Every colour of the script editor a user can change, as one flat list of
// named attributes: the highlighter's token attributes, the editor's markup
// colours, the gutter colours and the editor's own single colours. The list
// is saved to and loaded from an INI file, one section per attribute.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "image/colormath.h"

class TTavikEditor;

constexpr TColor NoAttributeColor = 0x1FFFFFFF;

// Style bits: 1 bold, 2 italic, 4 underline, 8 strike-out.
class TTavikEditorAttribute {
public:
  std::string Name;
  // Markup and gutter colours carry alpha; token and own colours do not.
  bool HasAlpha = false;
  TColor Background = NoAttributeColor, Foreground = NoAttributeColor, Frame = NoAttributeColor;
  int Style = 0, StyleMask = 0;
  int BackAlpha = 255, ForeAlpha = 255;
  // Applies the values to the editor.
  std::function<void(const TTavikEditorAttribute&)> Apply;
  void Changed() const {
    if (Apply) Apply(*this);
  }
  // The editor's own colours (background, caret, gutter, ...) use only
  // Foreground; token and markup attributes use all three colours.
  bool SingleColor() const { return !HasAlpha && Name.rfind("Highlighter.", 0) != 0; }
};

// When F differs from the background B: ((not F) xor B) and $FFFFFF with
// F's top byte; F unchanged otherwise. (The component paints the caret
// solid in F; this is the colour an xor-painting caret needs.)
TColor CaretPainterColor(TColor F, TColor B);

class TTavikEditor_Attributes {
public:
  explicit TTavikEditor_Attributes(TTavikEditor* Editor);
  ~TTavikEditor_Attributes();

  const std::vector<std::unique_ptr<TTavikEditorAttribute>>& Attributes() const { return FAttributes; }
  TTavikEditorAttribute* Find(const std::string& Name) const;

  // A missing file changes nothing.
  void LoadFromFile(const std::string& FileName);
  // INI text, from a file or a download.
  void LoadFromText(const std::string& Text);
  void SaveToFile(const std::string& FileName) const;
  // Applies every attribute again (after the editor colour changed).
  void ApplyAll() const;

private:
  TTavikEditorAttribute& Add(std::string Name, bool HasAlpha, std::function<void(const TTavikEditorAttribute&)> Apply);
  TTavikEditor* FEditor;
  std::vector<std::unique_ptr<TTavikEditorAttribute>> FAttributes;
};
