/*
 * Keeps a list of named display attributes for one editor, each holding colours, style bits and
 * alpha values next to a function that pushes them into the component. The constructor builds the
 * list with defaults taken from the theme and the highlighter, then applies it once. Loading an
 * ini text overlays the stored values section by section and reapplies each attribute it found;
 * saving writes the list back under the same names. The apply functions hold plain pointers to the
 * editor, its highlighter and this object, so they must not run after those are gone. List order
 * matters, because the token attributes come before the editor background that repaints them.
 */
#include "ide/editor/editor_attributes.h"

#include <charconv>

#include "core/fs.h"
#include "core/ini.h"
#include "ide/controls/colors.h"
#include "ide/controls/component_theme.h"
#include "ide/editor/editor.h"
#include "ide/editor/editor_highlighter.h"
#include "ide/editor/editor_modifiedlines.h"

namespace {

using B = QsciScintillaBase;

// Indicators and styles the markup colours paint with.
constexpr int BraceStyle = 34;  // STYLE_BRACELIGHT

QColor Q(TColor C) { return ToQColor(C); }

// Reads a decimal number after optional leading blanks and ignores what follows it, so " 12px"
// gives 12. Empty text, a hex form such as "$FF" or a value too large for int gives Default.
int ToInt(const std::string& Text, int Default) {
  int value = Default;
  const char* begin = Text.data();
  const char* end = begin + Text.size();
  while (begin < end && *begin == ' ') ++begin;
  if (std::from_chars(begin, end, value).ec != std::errc()) return Default;
  return value;
}

// Each bit sets or clears its property, so nothing of the passed font's own bold or underline
// survives: Style 5 gives bold and underlined, neither italic nor struck out.
QFont StyledFont(QFont Font, int Style) {
  Font.setBold(Style & 1);
  Font.setItalic(Style & 2);
  Font.setUnderline(Style & 4);
  Font.setStrikeOut(Style & 8);
  return Font;
}

// Red goes into the low byte and blue into the third, so red 255, green 128, blue 0 becomes
// 0x0080FF.
TColor FromQ(const QColor& C) { return TColor(C.red()) | TColor(C.green()) << 8 | TColor(C.blue()) << 16; }

}  // namespace

// XORing the result with B gives the complement of F in the low 24 bits; the top byte is F's own.
// With F 0x0000FF and B 0x202020 the result is 0xDFDF20, and 0xDFDF20 ^ 0x202020 is 0xFFFF00, the
// complement of F. Equal colours are returned as they are.
TColor CaretPainterColor(TColor F, TColor B) {
  if (F == B) return F;
  return (((~F) ^ B) & 0xFFFFFF) | (F & 0xFF000000);
}

// Only stores the attribute, so the caller can still set defaults through the returned reference
// before anything is applied. The reference stays valid while the list grows, because the vector
// holds pointers and not the attributes themselves.
TTavikEditorAttribute& TTavikEditor_Attributes::Add(std::string Name, bool HasAlpha,
                                                    std::function<void(const TTavikEditorAttribute&)> Apply) {
  auto attribute = std::make_unique<TTavikEditorAttribute>();
  attribute->Name = std::move(Name);
  attribute->HasAlpha = HasAlpha;
  attribute->Apply = std::move(Apply);
  FAttributes.push_back(std::move(attribute));
  return *FAttributes.back();
}

// The editor must already have its modified lines gutter, as applying the gutter background
// dereferences it; a null highlighter is tolerated.
TTavikEditor_Attributes::TTavikEditor_Attributes(TTavikEditor* Editor) : FEditor(Editor) {
  TTavikEditor* e = Editor;
  EnsureTavikComponentTheme();
  const TColor background = TavikComponentTheme->ColorBackground;

  // Token attributes, in the highlighter's order.
  TTavikEditorHighlighter* h = e->Highlighter();
  for (int style = 0; style < HighlighterStyleCount; ++style) {
    if (!IsListedHighlighterAttribute(style)) continue;
    auto& a = Add(std::string("Highlighter.") + HighlighterAttributeName(style), false,
                  [e, h, style](const TTavikEditorAttribute& a) {
                    if (h == nullptr) return;
                    // An unset colour falls back to the editor's current one at the moment of
                    // applying, as does the font. A later change of those reaches the token only
                    // when the attribute is applied again.
                    h->setColor(Q(a.Foreground == NoAttributeColor ? e->FontColor() : a.Foreground), style);
                    h->setPaper(Q(a.Background == NoAttributeColor ? e->EditorColor() : a.Background), style);
                    h->setFont(StyledFont(e->EditorFont(), a.Style), style);
                  });
    if (h != nullptr) a.Foreground = FromQ(h->defaultColor(style));
    if (style == int(EHighlighterStyle::Comment) || style == int(EHighlighterStyle::Directive)) a.Style = a.StyleMask = 1;
  }

  // Markup colours.
  auto& caretSelection = Add("Editor.Caret Selection", true, [e](const TTavikEditorAttribute& a) {
    // The indicator's fill takes the attribute's Background, not its Foreground. Alpha runs from 0
    // to 255, so the default of 50 is about 20 percent opaque.
    e->SendScintilla(B::SCI_INDICSETFORE, (unsigned long)TTavikEditor::CaretSelectionIndicator, Q(a.Background));
    e->SendScintilla(B::SCI_INDICSETALPHA, (unsigned long)TTavikEditor::CaretSelectionIndicator, long(a.BackAlpha));
  });
  caretSelection.Background = 0xFFFFFF;
  caretSelection.BackAlpha = 50;
  auto& findMatches = Add("Editor.Find Matches", true, [e](const TTavikEditorAttribute& a) {
    e->SendScintilla(B::SCI_INDICSETFORE, (unsigned long)TTavikEditor::FindIndicator, Q(a.Background));
    e->SendScintilla(B::SCI_INDICSETALPHA, (unsigned long)TTavikEditor::FindIndicator, long(a.BackAlpha));
  });
  findMatches.Background = 0x800080;
  findMatches.BackAlpha = 220;
  Add("Editor.Word Group", true, [](const TTavikEditorAttribute&) {}).Frame = 0xBB7DC7;
  auto& lineHighlight = Add("Editor.Line Highlight", true, [e](const TTavikEditorAttribute& a) {
    // Here an unset background has a meaning of its own: it switches the caret line highlight off,
    // where most other attributes just leave the component unchanged.
    const bool on = a.Background != NoAttributeColor;
    e->SendScintilla(B::SCI_SETCARETLINEVISIBLE, (unsigned long)on);
    if (on) {
      e->SendScintilla(B::SCI_SETCARETLINEBACK, Q(a.Background));
      e->SendScintilla(B::SCI_SETCARETLINEBACKALPHA, (unsigned long)a.BackAlpha);
    }
  });
  lineHighlight.Background = 0xFFFFFF;
  lineHighlight.BackAlpha = 15;
  Add("Editor.Folded Code", true, [](const TTavikEditorAttribute&) {});
  Add("Editor.Folded Code Line", true, [](const TTavikEditorAttribute&) {});
  Add("Editor.Bracket Match", true, [e](const TTavikEditorAttribute& a) {
    // The frame colour becomes the text colour of matched brackets. The default 0x1414BE is a red,
    // since the low byte 0xBE is the red part.
    if (a.Frame != NoAttributeColor) e->SendScintilla(B::SCI_STYLESETFORE, (unsigned long)BraceStyle, Q(a.Frame));
  }).Frame = 0x1414BE;
  auto& selected = Add("Editor.Selected", true, [e](const TTavikEditorAttribute& a) {
    if (a.Background != NoAttributeColor) e->SendScintilla(B::SCI_SETSELBACK, 1UL, Q(a.Background));
    e->SendScintilla(B::SCI_SETSELALPHA, (unsigned long)a.BackAlpha);
  });
  selected.Background = TavikComponentTheme->ColorActive;
  selected.BackAlpha = 220;
  Add("Editor.Mouse Link", true, [](const TTavikEditorAttribute&) {}).Style = 4;

  // The editor's own single colours.
  Add("Editor.Background", false, [this, e](const TTavikEditorAttribute& a) {
    // The single-colour entries keep their value in Foreground, even where it paints a background.
    if (a.Foreground == NoAttributeColor) return;
    e->SetEditorColor(a.Foreground);
    // The token attributes paint their background over the editor colour.
    for (const auto& other : FAttributes)
      if (other->Name.rfind("Highlighter.", 0) == 0) other->Changed();
  }).Foreground = background;
  Add("Editor.Indent Line", false, [e](const TTavikEditorAttribute& a) {
    if (a.Foreground != NoAttributeColor)
      e->SendScintilla(B::SCI_STYLESETFORE, (unsigned long)B::STYLE_INDENTGUIDE, Q(a.Foreground));
  }).Foreground = 0x808080;
  Add("Editor.Caret", false, [e](const TTavikEditorAttribute& a) {
    if (a.Foreground != NoAttributeColor) e->SetCaretColor(a.Foreground);
  }).Foreground = background;
  Add("Editor.Right Edge", false, [e](const TTavikEditorAttribute& a) {
    if (a.Foreground != NoAttributeColor) e->setEdgeColor(Q(a.Foreground));
  }).Foreground = 0x808080;
  Add("Editor.Divider", false, [](const TTavikEditorAttribute&) {});
  Add("Gutter.Background", false, [e](const TTavikEditorAttribute& a) {
    if (a.Foreground == NoAttributeColor) return;
    e->setMarginsBackgroundColor(Q(a.Foreground));
    e->setFoldMarginColors(Q(a.Foreground), Q(a.Foreground));
    // The modified lines gutter paints itself, so it gets the colour separately and needs a
    // repaint request.
    e->ModifiedLinesGutter()->Color = a.Foreground;
    e->ModifiedLinesGutter()->update();
  }).Foreground = background;
  Add("Gutter.Saved Changes", false, [e](const TTavikEditorAttribute& a) {
    if (a.Foreground != NoAttributeColor) e->SetSavedColor(a.Foreground);
  }).Foreground = 0x008000;
  Add("Gutter.Modified Changes", false, [e](const TTavikEditorAttribute& a) {
    if (a.Foreground != NoAttributeColor) e->SetModifiedColor(a.Foreground);
  }).Foreground = 0x00DDFE;

  // Gutter parts.
  Add("Gutter.Code Fold", true, [e](const TTavikEditorAttribute& a) {
    if (a.Foreground == NoAttributeColor) return;
    // Scintilla reserves markers 25 to 31 for the fold symbols, so this recolours all of them
    // together.
    for (int marker = 25; marker <= 31; ++marker) e->setMarkerForegroundColor(Q(a.Foreground), marker);
  }).Foreground = 0x808080;
  Add("Gutter.Current Code Fold", true, [](const TTavikEditorAttribute&) {});
  Add("Gutter.Line Number", true, [e](const TTavikEditorAttribute& a) {
    if (a.Foreground != NoAttributeColor) e->setMarginsForegroundColor(Q(a.Foreground));
  }).Foreground = 0x808080;

  // Must stay last: the defaults above are assigned after each Add, so applying any earlier would
  // miss them.
  ApplyAll();
}

TTavikEditor_Attributes::~TTavikEditor_Attributes() = default;

// Exact, case-sensitive match. The pointer belongs to this object and is null for an unknown name.
TTavikEditorAttribute* TTavikEditor_Attributes::Find(const std::string& Name) const {
  for (const auto& a : FAttributes)
    if (a->Name == Name) return a.get();
  return nullptr;
}

void TTavikEditor_Attributes::ApplyAll() const {
  for (const auto& a : FAttributes) a->Changed();
}

// An empty name or a path that is no regular file leaves the current values untouched.
void TTavikEditor_Attributes::LoadFromFile(const std::string& FileName) {
  if (FileName.empty() || !TTavikFile::FileIsRegular(FileName)) return;
  LoadFromText(TTavikFile::FileRead(FileName));
}

void TTavikEditor_Attributes::LoadFromText(const std::string& Text) {
  const TTavikIniFile ini(TTavikIniFile::TFromText{}, Text);
  auto read = [&](const std::string& Section, const char* Key, int Current) {
    // The current value serves as default twice, for a missing key and for text that is no number,
    // so a partial section changes just the keys it spells out properly.
    return ToInt(ini.ReadString(Section, Key, std::to_string(Current)), Current);
  };
  for (const auto& a : FAttributes) {
    // Attributes without a section keep their values and are not reapplied, so loading a second
    // text overlays the first and does not return to the defaults.
    if (!ini.SectionExists(a->Name)) continue;
    a->Background = TColor(read(a->Name, "Background", int(a->Background)));
    a->Foreground = TColor(read(a->Name, "Foreground", int(a->Foreground)));
    a->Style = read(a->Name, "Style", a->Style);
    a->StyleMask = read(a->Name, "StyleMask", a->StyleMask);
    a->Frame = TColor(read(a->Name, "Frame", int(a->Frame)));
    if (a->HasAlpha && ini.ValueExists(a->Name, "BackAlpha")) a->BackAlpha = read(a->Name, "BackAlpha", a->BackAlpha);
    if (a->HasAlpha && ini.ValueExists(a->Name, "ForeAlpha")) a->ForeAlpha = read(a->Name, "ForeAlpha", a->ForeAlpha);
    // Applied once all fields are read, so the component never sees a mix of old and new values of
    // one attribute.
    a->Changed();
  }
}

// Colours are written in decimal, the form ToInt reads back: 0x808080 is stored as 8421504. Unset
// colours are written as their number too, so they stay unset after loading.
void TTavikEditor_Attributes::SaveToFile(const std::string& FileName) const {
  TTavikIniFile ini(FileName, true);
  for (const auto& a : FAttributes) {
    ini.WriteString(a->Name, "Background", std::to_string(a->Background));
    ini.WriteString(a->Name, "Foreground", std::to_string(a->Foreground));
    ini.WriteString(a->Name, "Style", std::to_string(a->Style));
    ini.WriteString(a->Name, "StyleMask", std::to_string(a->StyleMask));
    ini.WriteString(a->Name, "Frame", std::to_string(a->Frame));
    if (a->HasAlpha) {
      ini.WriteString(a->Name, "BackAlpha", std::to_string(a->BackAlpha));
      ini.WriteString(a->Name, "ForeAlpha", std::to_string(a->ForeAlpha));
    }
  }
  ini.UpdateFile();
}
