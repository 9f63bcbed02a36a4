#include "ide/editor/editor_commands.h"

#include <Qsci/qsciscintillabase.h>

#include <QKeySequence>
#include <Qt>
#include <charconv>

#include "core/fs.h"
#include "core/ini.h"
#include "core/settings.h"
#include "target/platform/keycodes.h"

int ecCompletionBox = 0, ecParamHint = 0, ecDocumentation = 0, ecCommentSelection = 0, ecCodeComplete = 0;
int ecPluginMultiCaretClearAll = 0;

namespace {

struct TCommandInfo {
  const char* Name;
  int Number;
  bool Editing;
  int Message;
};

// The component's message names, and one for "the editor acts itself".
struct TMessages : QsciScintillaBase {
  enum { SCI_NONE = 0 };
};

constexpr TCommandInfo Commands[] = {
#define TAVIK_EDITOR_COMMAND_INFO(name, number, editing, message) {#name, number, editing, TMessages::message},
    TAVIK_EDITOR_COMMANDS(TAVIK_EDITOR_COMMAND_INFO)
#undef TAVIK_EDITOR_COMMAND_INFO
};

// Fold commands have no name of their own: files name them by number.
bool IsUnnamed(const TCommandInfo& C) { return C.Number >= ecFoldLevel1 && C.Number <= ecToggleMarkupWord; }

const TCommandInfo* FindCommand(int Number) {
  for (const TCommandInfo& c : Commands)
    if (c.Number == Number) return &c;
  return nullptr;
}

struct TOwnCommand {
  const char* Name;
  int* Number;
};
const TOwnCommand OwnCommands[] = {{"ecCompletionBox", &ecCompletionBox},
                                   {"ecParamHint", &ecParamHint},
                                   {"ecDocumentation", &ecDocumentation},
                                   {"ecCommentSelection", &ecCommentSelection},
                                   {"ecCodeComplete", &ecCodeComplete}};

int NextPluginCommand = ecPluginFirst;

// A default binding: a table command, or one of the own commands.
struct TDefaultBinding {
  EKeyCode Key;
  uint8_t Shift;
  int Command;
  int* Own = nullptr;
};

constexpr uint8_t S = ssShift, A = ssAlt, C = ssCtrl;
using K = EKeyCode;

const TDefaultBinding DefaultBindings[] = {
    {K::UP, 0, ecUp}, {K::UP, S, ecSelUp}, {K::UP, C, ecScrollUp},
    {K::DOWN, 0, ecDown}, {K::DOWN, S, ecSelDown}, {K::DOWN, C, ecScrollDown},
    {K::LEFT, 0, ecLeft}, {K::LEFT, S, ecSelLeft}, {K::LEFT, C, ecWordLeft}, {K::LEFT, C | S, ecSelWordLeft},
    {K::RIGHT, 0, ecRight}, {K::RIGHT, S, ecSelRight}, {K::RIGHT, C, ecWordRight}, {K::RIGHT, C | S, ecSelWordRight},
    {K::NEXT, 0, ecPageDown}, {K::NEXT, S, ecSelPageDown}, {K::NEXT, C, ecPageBottom}, {K::NEXT, C | S, ecSelPageBottom},
    {K::PRIOR, 0, ecPageUp}, {K::PRIOR, S, ecSelPageUp}, {K::PRIOR, C, ecPageTop}, {K::PRIOR, C | S, ecSelPageTop},
    {K::HOME, 0, ecLineStart}, {K::HOME, S, ecSelLineStart}, {K::HOME, C, ecEditorTop}, {K::HOME, C | S, ecSelEditorTop},
    {K::END_KEY, 0, ecLineEnd}, {K::END_KEY, S, ecSelLineEnd}, {K::END_KEY, C, ecEditorBottom},
    {K::END_KEY, C | S, ecSelEditorBottom},
    {K::INSERT, 0, ecToggleMode}, {K::INSERT, C, ecCopy}, {K::INSERT, S, ecPaste},
    {K::DELETE, 0, ecDeleteChar}, {K::DELETE, S, ecCut},
    {K::BACK, 0, ecDeleteLastChar}, {K::BACK, S, ecDeleteLastChar}, {K::BACK, C, ecDeleteLastWord},
    {K::BACK, A, ecUndo}, {K::BACK, A | S, ecRedo},
    {K::RETURN, 0, ecLineBreak},
    {K::A, C, ecSelectAll}, {K::C, C, ecCopy}, {K::I, C | S, ecBlockIndent}, {K::M, C, ecLineBreak},
    {K::T, C, ecDeleteWord}, {K::U, C | S, ecBlockUnindent}, {K::V, C, ecPaste}, {K::X, C, ecCut},
    {K::Y, C, ecDeleteLine}, {K::Y, C | S, ecDeleteEOL}, {K::Z, C, ecUndo}, {K::Z, C | S, ecRedo},
    {K::NUM_1, A | S, ecFoldLevel1}, {K::NUM_2, A | S, ecFoldLevel2}, {K::NUM_3, A | S, ecFoldLevel3},
    {K::NUM_4, A | S, ecFoldLevel4}, {K::NUM_5, A | S, ecFoldLevel5}, {K::NUM_6, A | S, ecFoldLevel6},
    {K::NUM_7, A | S, ecFoldLevel7}, {K::NUM_8, A | S, ecFoldLevel8}, {K::NUM_9, A | S, ecFoldLevel9},
    {K::NUM_0, A | S, ecFoldLevel0}, {K::OEM_MINUS, A | S, ecFoldCurrent}, {K::OEM_PLUS, A | S, ecUnFoldCurrent},
    {K::M, A, ecToggleMarkupWord},
    {K::L, C | S, ecLineSelect}, {K::TAB, 0, ecTab}, {K::TAB, S, ecShiftTab}, {K::B, C | S, ecMatchBracket},
    {K::UP, A | S, ecColSelUp}, {K::DOWN, A | S, ecColSelDown}, {K::LEFT, A | S, ecColSelLeft},
    {K::RIGHT, A | S, ecColSelRight}, {K::NEXT, A | S, ecColSelPageDown}, {K::NEXT, C | A | S, ecColSelPageBottom},
    {K::PRIOR, A | S, ecColSelPageUp}, {K::PRIOR, C | A | S, ecColSelPageTop}, {K::HOME, A | S, ecColSelLineStart},
    {K::END_KEY, A | S, ecColSelLineEnd}, {K::HOME, C | A | S, ecColSelEditorTop},
    {K::END_KEY, C | A | S, ecColSelEditorBottom},
    {K::RETURN, C, 0, &ecCodeComplete}, {K::SPACE, C | S, 0, &ecParamHint}, {K::SPACE, C, 0, &ecCompletionBox},
    {K::OEM_2, C, 0, &ecCommentSelection}, {K::D, C, 0, &ecDocumentation},
};
static_assert(std::size(DefaultBindings) == 87);

int ToInt(const std::string& Text, int Default) {
  int value = Default;
  const char* end = Text.data() + Text.size();
  const char* begin = Text.data();
  while (begin < end && *begin == ' ') ++begin;
  if (std::from_chars(begin, end, value).ec != std::errc()) return Default;
  return value;
}

}  // namespace

int AllocatePluginCommand() { return NextPluginCommand++; }

void ReserveEditorCommands() {
  if (ecCompletionBox != 0) return;
  for (const TOwnCommand& own : OwnCommands) *own.Number = AllocatePluginCommand();
  ecPluginMultiCaretClearAll = AllocatePluginCommand();
}

std::string EditorCommandToName(int Command) {
  if (Command != 0)
    for (const TOwnCommand& own : OwnCommands)
      if (*own.Number == Command) return own.Name;
  if (Command != 0 && Command == ecPluginMultiCaretClearAll) return "ecPluginMultiCaretClearAll";
  const TCommandInfo* c = FindCommand(Command);
  if (c == nullptr) return {};
  return IsUnnamed(*c) ? std::to_string(c->Number) : c->Name;
}

int NameToEditorCommand(const std::string& Name) {
  for (const TOwnCommand& own : OwnCommands)
    if (Name == own.Name) return *own.Number;
  if (Name == "ecPluginMultiCaretClearAll") return ecPluginMultiCaretClearAll;
  for (const TCommandInfo& c : Commands) {
    if (IsUnnamed(c) ? Name == std::to_string(c.Number) : Name == c.Name) return c.Number;
  }
  return 0;
}

bool IsEditingCommand(int Command) {
  const TCommandInfo* c = FindCommand(Command);
  return c != nullptr && c->Editing;
}

int EditorCommandMessage(int Command) {
  const TCommandInfo* c = FindCommand(Command);
  return c == nullptr ? 0 : c->Message;
}

void ResetDefaultKeystrokes(TTavikKeystrokes& Keystrokes) {
  ReserveEditorCommands();
  Keystrokes.clear();
  for (const TDefaultBinding& b : DefaultBindings)
    Keystrokes.push_back({uint16_t(b.Key), b.Shift, b.Own != nullptr ? *b.Own : b.Command});
}

void LoadEditorKeystrokesFromFile(TTavikKeystrokes& Keystrokes, const std::string& FileName) {
  const TTavikIniFile ini(FileName);
  for (const std::string& section : ini.ReadSections()) {
    if (!ini.ValueExists(section, "Key") || !ini.ValueExists(section, "Shift")) continue;
    const int command = NameToEditorCommand(section);
    if (command < 1) continue;
    for (TTavikKeyBinding& b : Keystrokes) {
      if (b.Command != command) continue;
      b.Key = uint16_t(ToInt(ini.ReadString(section, "Key", "0"), 0));
      b.Shift = uint8_t(ToInt(ini.ReadString(section, "Shift", "0"), 0));
      break;
    }
  }
}

void LoadEditorKeystrokes(TTavikKeystrokes& Keystrokes, bool LoadFile) {
  ResetDefaultKeystrokes(Keystrokes);
  if (!LoadFile) return;
  std::string file;
  try {
    file = TavikSettings().Editor.Keystrokes->AsString();
  } catch (const std::exception&) {
    return;  // no settings store: the defaults
  }
  if (!file.empty() && TTavikFile::FileIsRegular(file)) LoadEditorKeystrokesFromFile(Keystrokes, file);
}

int FindKeyCommand(const TTavikKeystrokes& Keystrokes, uint16_t Key, uint8_t Shift) {
  for (const TTavikKeyBinding& b : Keystrokes)
    if (b.Key == Key && b.Shift == Shift) return b.Command;
  return 0;
}

namespace {

struct TQtKeyPair {
  int Qt;
  EKeyCode Key;
};
// Shifted symbols of the US layout map back to the key that types them; the
// first pair of a key code is its unshifted key.
constexpr TQtKeyPair QtKeyPairs[] = {
    {Qt::Key_Up, K::UP}, {Qt::Key_Down, K::DOWN}, {Qt::Key_Left, K::LEFT}, {Qt::Key_Right, K::RIGHT},
    {Qt::Key_PageUp, K::PRIOR}, {Qt::Key_PageDown, K::NEXT}, {Qt::Key_Home, K::HOME}, {Qt::Key_End, K::END_KEY},
    {Qt::Key_Insert, K::INSERT}, {Qt::Key_Delete, K::DELETE}, {Qt::Key_Backspace, K::BACK},
    {Qt::Key_Return, K::RETURN}, {Qt::Key_Enter, K::RETURN}, {Qt::Key_Tab, K::TAB}, {Qt::Key_Backtab, K::TAB},
    {Qt::Key_Escape, K::ESCAPE}, {Qt::Key_Space, K::SPACE},
    {Qt::Key_Exclam, K::NUM_1}, {Qt::Key_At, K::NUM_2}, {Qt::Key_NumberSign, K::NUM_3},
    {Qt::Key_Dollar, K::NUM_4}, {Qt::Key_Percent, K::NUM_5}, {Qt::Key_AsciiCircum, K::NUM_6},
    {Qt::Key_Ampersand, K::NUM_7}, {Qt::Key_Asterisk, K::NUM_8}, {Qt::Key_ParenLeft, K::NUM_9},
    {Qt::Key_ParenRight, K::NUM_0}, {Qt::Key_Minus, K::OEM_MINUS}, {Qt::Key_Underscore, K::OEM_MINUS},
    {Qt::Key_Equal, K::OEM_PLUS}, {Qt::Key_Plus, K::OEM_PLUS}, {Qt::Key_Slash, K::OEM_2},
    {Qt::Key_Question, K::OEM_2}, {Qt::Key_Semicolon, K::OEM_1}, {Qt::Key_Colon, K::OEM_1},
    {Qt::Key_Comma, K::OEM_COMMA}, {Qt::Key_Less, K::OEM_COMMA}, {Qt::Key_Period, K::OEM_PERIOD},
    {Qt::Key_Greater, K::OEM_PERIOD}, {Qt::Key_QuoteLeft, K::OEM_3}, {Qt::Key_AsciiTilde, K::OEM_3},
    {Qt::Key_BracketLeft, K::OEM_4}, {Qt::Key_BraceLeft, K::OEM_4}, {Qt::Key_Backslash, K::OEM_5},
    {Qt::Key_Bar, K::OEM_5}, {Qt::Key_BracketRight, K::OEM_6}, {Qt::Key_BraceRight, K::OEM_6},
    {Qt::Key_Apostrophe, K::OEM_7}, {Qt::Key_QuoteDbl, K::OEM_7},
};

}  // namespace

uint16_t QtKeyToKeyCode(int QtKey) {
  if (QtKey >= Qt::Key_A && QtKey <= Qt::Key_Z) return uint16_t(QtKey);  // the same numbers
  if (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9) return uint16_t(QtKey);
  if (QtKey >= Qt::Key_F1 && QtKey <= Qt::Key_F24) return uint16_t(uint16_t(EKeyCode::F1) + (QtKey - Qt::Key_F1));
  for (const TQtKeyPair& p : QtKeyPairs)
    if (p.Qt == QtKey) return uint16_t(p.Key);
  return 0;
}

int KeyCodeToQtKey(uint16_t Key) {
  if ((Key >= Qt::Key_A && Key <= Qt::Key_Z) || (Key >= Qt::Key_0 && Key <= Qt::Key_9)) return Key;
  if (Key >= uint16_t(EKeyCode::F1) && Key < uint16_t(EKeyCode::F1) + 24) return Qt::Key_F1 + (Key - int(EKeyCode::F1));
  for (const TQtKeyPair& p : QtKeyPairs)
    if (uint16_t(p.Key) == Key) return p.Qt;
  return 0;
}

std::string KeyCodeToText(uint16_t Key, uint8_t Shift) {
  Qt::KeyboardModifiers modifiers;
  if (Shift & ssShift) modifiers |= Qt::ShiftModifier;
  if (Shift & ssAlt) modifiers |= Qt::AltModifier;
  if (Shift & ssCtrl) modifiers |= Qt::ControlModifier;
  if (Shift & ssMeta) modifiers |= Qt::MetaModifier;
  const auto text = [modifiers](int QtKey) {
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(QtKey))).toString(QKeySequence::PortableText).toStdString();
  };
  if (const int qtKey = KeyCodeToQtKey(Key); qtKey != 0) return text(qtKey);
  // Without a Qt key the modifiers are spelled the way Qt spells them.
  std::string prefix = text(Qt::Key_A);
  prefix.pop_back();
  const std::string_view name = Key <= 255 ? KeyCodeName(EKeyCode(Key)) : std::string_view();
  return prefix + (name.empty() ? std::to_string(Key) : std::string(name));
}

uint8_t QtModifiersToShift(int QtModifiers) {
  return uint8_t(((QtModifiers & Qt::ShiftModifier) ? ssShift : 0) | ((QtModifiers & Qt::AltModifier) ? ssAlt : 0) |
                 ((QtModifiers & Qt::ControlModifier) ? ssCtrl : 0));
}
