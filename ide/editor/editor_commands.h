// The script editor's numbered commands, their names (as the key file and
// the settings write them), the default key bindings and the user's key
// file. Every binding, menu item and plug-in reaches the text through a
// command number, so a plug-in hook sees each action by the same number
// whether it came from a key, a menu or code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// X(name, number, editing, Scintilla message, SCI_NONE when the editor acts
// itself). Editing commands are refused, with a notice, while read-only.
// Names "" are commands without a name: their name is their number.
#define TAVIK_EDITOR_COMMANDS(X)                                  \
  X(ecLeft, 1, false, SCI_CHARLEFT)                               \
  X(ecRight, 2, false, SCI_CHARRIGHT)                             \
  X(ecUp, 3, false, SCI_LINEUP)                                   \
  X(ecDown, 4, false, SCI_LINEDOWN)                               \
  X(ecWordLeft, 5, false, SCI_WORDLEFT)                           \
  X(ecWordRight, 6, false, SCI_WORDRIGHT)                         \
  X(ecLineStart, 7, false, SCI_VCHOME)                            \
  X(ecLineEnd, 8, false, SCI_LINEEND)                             \
  X(ecPageUp, 9, false, SCI_PAGEUP)                               \
  X(ecPageDown, 10, false, SCI_PAGEDOWN)                          \
  X(ecPageTop, 13, false, SCI_STUTTEREDPAGEUP)                    \
  X(ecPageBottom, 14, false, SCI_STUTTEREDPAGEDOWN)               \
  X(ecEditorTop, 15, false, SCI_DOCUMENTSTART)                    \
  X(ecEditorBottom, 16, false, SCI_DOCUMENTEND)                   \
  X(ecMatchBracket, 250, false, SCI_NONE)                               \
  X(ecScrollUp, 211, false, SCI_LINESCROLLUP)                     \
  X(ecScrollDown, 212, false, SCI_LINESCROLLDOWN)                 \
  X(ecSelLeft, 101, false, SCI_CHARLEFTEXTEND)                    \
  X(ecSelRight, 102, false, SCI_CHARRIGHTEXTEND)                  \
  X(ecSelUp, 103, false, SCI_LINEUPEXTEND)                        \
  X(ecSelDown, 104, false, SCI_LINEDOWNEXTEND)                    \
  X(ecSelWordLeft, 105, false, SCI_WORDLEFTEXTEND)                \
  X(ecSelWordRight, 106, false, SCI_WORDRIGHTEXTEND)              \
  X(ecSelLineStart, 107, false, SCI_VCHOMEEXTEND)                 \
  X(ecSelLineEnd, 108, false, SCI_LINEENDEXTEND)                  \
  X(ecSelPageUp, 109, false, SCI_PAGEUPEXTEND)                    \
  X(ecSelPageDown, 110, false, SCI_PAGEDOWNEXTEND)                \
  X(ecSelPageTop, 113, false, SCI_STUTTEREDPAGEUPEXTEND)          \
  X(ecSelPageBottom, 114, false, SCI_STUTTEREDPAGEDOWNEXTEND)     \
  X(ecSelEditorTop, 115, false, SCI_DOCUMENTSTARTEXTEND)          \
  X(ecSelEditorBottom, 116, false, SCI_DOCUMENTENDEXTEND)         \
  X(ecSelectAll, 199, false, SCI_SELECTALL)                       \
  X(ecLineSelect, 231, false, SCI_NONE)                                 \
  X(ecColSelLeft, 151, false, SCI_CHARLEFTRECTEXTEND)             \
  X(ecColSelRight, 152, false, SCI_CHARRIGHTRECTEXTEND)           \
  X(ecColSelUp, 153, false, SCI_LINEUPRECTEXTEND)                 \
  X(ecColSelDown, 154, false, SCI_LINEDOWNRECTEXTEND)             \
  X(ecColSelLineStart, 157, false, SCI_VCHOMERECTEXTEND)          \
  X(ecColSelLineEnd, 158, false, SCI_LINEENDRECTEXTEND)           \
  X(ecColSelPageUp, 159, false, SCI_PAGEUPRECTEXTEND)             \
  X(ecColSelPageDown, 160, false, SCI_PAGEDOWNRECTEXTEND)         \
  X(ecColSelPageTop, 163, false, SCI_PAGEUPRECTEXTEND)            \
  X(ecColSelPageBottom, 164, false, SCI_PAGEDOWNRECTEXTEND)       \
  X(ecColSelEditorTop, 165, false, SCI_NONE)                            \
  X(ecColSelEditorBottom, 166, false, SCI_NONE)                         \
  X(ecToggleMode, 223, false, SCI_EDITTOGGLEOVERTYPE)             \
  X(ecCopy, 605, false, SCI_COPY)                                 \
  X(ecFoldLevel1, 371, false, SCI_NONE)                                 \
  X(ecFoldLevel2, 372, false, SCI_NONE)                                 \
  X(ecFoldLevel3, 373, false, SCI_NONE)                                 \
  X(ecFoldLevel4, 374, false, SCI_NONE)                                 \
  X(ecFoldLevel5, 375, false, SCI_NONE)                                 \
  X(ecFoldLevel6, 376, false, SCI_NONE)                                 \
  X(ecFoldLevel7, 377, false, SCI_NONE)                                 \
  X(ecFoldLevel8, 378, false, SCI_NONE)                                 \
  X(ecFoldLevel9, 379, false, SCI_NONE)                                 \
  X(ecFoldLevel0, 380, false, SCI_NONE)                                 \
  X(ecFoldCurrent, 381, false, SCI_NONE)                                \
  X(ecUnFoldCurrent, 382, false, SCI_NONE)                              \
  X(ecToggleMarkupWord, 383, false, SCI_NONE)                           \
  X(ecDeleteLastChar, 501, true, SCI_DELETEBACK)                  \
  X(ecDeleteChar, 502, true, SCI_CLEAR)                           \
  X(ecDeleteWord, 503, true, SCI_DELWORDRIGHT)                    \
  X(ecDeleteLastWord, 504, true, SCI_DELWORDLEFT)                 \
  X(ecDeleteBOL, 505, true, SCI_DELLINELEFT)                      \
  X(ecDeleteEOL, 506, true, SCI_DELLINERIGHT)                     \
  X(ecDeleteLine, 507, true, SCI_LINEDELETE)                      \
  X(ecClearAll, 508, true, SCI_CLEARALL)                          \
  X(ecLineBreak, 509, true, SCI_NEWLINE)                          \
  X(ecInsertLine, 510, true, SCI_NONE)                                  \
  X(ecChar, 511, true, SCI_NONE)                                        \
  X(ecString, 512, true, SCI_NONE)                                      \
  X(ecDeleteCharNoCrLf, 513, true, SCI_NONE)                            \
  X(ecImeStr, 550, true, SCI_NONE)                                      \
  X(ecUndo, 601, true, SCI_UNDO)                                  \
  X(ecRedo, 602, true, SCI_REDO)                                  \
  X(ecCut, 603, true, SCI_CUT)                                    \
  X(ecPaste, 604, true, SCI_PASTE)                                \
  X(ecBlockIndent, 615, true, SCI_NONE)                                 \
  X(ecBlockUnindent, 616, true, SCI_NONE)                               \
  X(ecTab, 617, true, SCI_TAB)                                    \
  X(ecShiftTab, 618, true, SCI_BACKTAB)                           \
  X(ecMoveLineUp, 630, true, SCI_MOVESELECTEDLINESUP)             \
  X(ecMoveLineDown, 631, true, SCI_MOVESELECTEDLINESDOWN)         \
  X(ecDuplicateLine, 632, true, SCI_LINEDUPLICATE)                \
  X(ecMoveSelectUp, 633, true, SCI_MOVESELECTEDLINESUP)           \
  X(ecMoveSelectDown, 634, true, SCI_MOVESELECTEDLINESDOWN)       \
  X(ecMoveSelectLeft, 635, true, SCI_NONE)                              \
  X(ecMoveSelectRight, 636, true, SCI_NONE)                             \
  X(ecDuplicateSelection, 637, true, SCI_SELECTIONDUPLICATE)      \
  X(ecSynCompletionExecute, 19000, false, SCI_NONE)                     \
  X(ecSynAutoCompletionExecute, 19001, false, SCI_NONE)

enum : int {
#define TAVIK_EDITOR_COMMAND_ENUM(name, number, editing, message) name = number,
  TAVIK_EDITOR_COMMANDS(TAVIK_EDITOR_COMMAND_ENUM)
#undef TAVIK_EDITOR_COMMAND_ENUM
};

// The first number handed out to the program's own commands; each
// reservation takes the next one.
constexpr int ecPluginFirst = 20000;
int AllocatePluginCommand();

// The program's own commands, reserved by RegisterTavikEditor in this
// order (0 before that).
extern int ecCompletionBox, ecParamHint, ecDocumentation, ecCommentSelection, ecCodeComplete;
// The multi-caret plug-in's own command (clears the extra carets).
extern int ecPluginMultiCaretClearAll;

// Names of the table, the own commands, and the number in decimal for a
// table command without a name; '' for numbers nobody knows.
std::string EditorCommandToName(int Command);
// The reverse; unknown names give 0.
int NameToEditorCommand(const std::string& Name);
bool IsEditingCommand(int Command);
// The Scintilla message a table command sends; 0 when the editor acts itself.
int EditorCommandMessage(int Command);

// Shift-state bits of a binding.
enum : uint8_t { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssMeta = 128 };

struct TTavikKeyBinding {
  uint16_t Key = 0;  // virtual-key code (EKeyCode's numbers)
  uint8_t Shift = 0;
  int Command = 0;
  bool operator==(const TTavikKeyBinding&) const = default;
};
using TTavikKeystrokes = std::vector<TTavikKeyBinding>;

// Clears the list and adds the default bindings in their fixed order.
void ResetDefaultKeystrokes(TTavikKeystrokes& Keystrokes);
// Defaults, then (LoadFile) the file `Editor.Keystrokes` names: each
// section named by a command with both "Key" and "Shift" re-binds that
// command's first binding.
void LoadEditorKeystrokes(TTavikKeystrokes& Keystrokes, bool LoadFile);
void LoadEditorKeystrokesFromFile(TTavikKeystrokes& Keystrokes, const std::string& FileName);
// The command bound to the key, 0 when none (the first binding wins).
int FindKeyCommand(const TTavikKeystrokes& Keystrokes, uint16_t Key, uint8_t Shift);

// Qt's key of a key event to the virtual-key code, taking the unshifted
// key (Qt reports Shift+1 as "!" and Shift+Tab as Backtab); 0 for keys
// without one.
uint16_t QtKeyToKeyCode(int QtKey);
uint8_t QtModifiersToShift(int QtModifiers);
// The reverse of QtKeyToKeyCode: the unshifted Qt key of a virtual-key
// code, 0 for codes without one.
int KeyCodeToQtKey(uint16_t Key);
// A binding as menus show it ("Ctrl+Shift+Up"); a code without a Qt key
// shows its key-code name, or its number.
std::string KeyCodeToText(uint16_t Key, uint8_t Shift);

// Reserves the own command numbers once (RegisterTavikEditor and every
// editor call it).
void ReserveEditorCommands();
