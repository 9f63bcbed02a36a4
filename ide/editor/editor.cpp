/*
 * Builds the script editor on top of the Scintilla text control. A key goes through the
 * pre-handlers, is looked up in the key bindings and becomes a command; ExecuteCommand then runs
 * the hooks before and after DoCommand, which sends a Scintilla message or does the work itself.
 * Changes come back as Scintilla notifications: edits update the modified-lines strip and a change
 * stamp, and UpdateUI compares caret and scroll position with the last ones seen to tell the caret
 * and status handlers what moved. Handler lists are keyed by a pointer and copied before they are
 * called, so a handler may add or remove handlers. Lines and columns count from 1 here, while
 * Scintilla's and QScintilla's count from 0, hence the many conversions by one.
 */
#include "ide/editor/editor.h"

#include <Qsci/qscilexer.h>

#include <QCursor>
#include <QDragEnterEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "core/base.h"
#include "core/settings.h"
#include "core/vartype_string.h"
#include "ide/controls/colors.h"
#include "ide/controls/component_scrollbar.h"
#include "ide/controls/component_treeview.h"
#include "ide/controls/fonthelpers.h"
#include "ide/editor/completionbox.h"
#include "ide/editor/editor_attributes.h"
#include "ide/editor/editor_carethistory.h"
#include "ide/editor/editor_codewriters.h"
#include "ide/editor/editor_highlighter.h"
#include "ide/editor/editor_modifiedlines.h"
#include "ide/editor/paramhint.h"
#include "ide/widgets/gui_application.h"
#include "ide/editor/editor_plugins.h"

namespace {
// What FocusedLineColor returns for a line without an entry. It has bits above the 24 of an
// ordinary colour, so it cannot be mistaken for one.
constexpr TColor NoColor = 0x1FFFFFFF;
// Markers that paint focused lines, one per colour in use.
constexpr int FirstFocusMarker = 20;
constexpr int FocusMarkerCount = 8;
// Half transparent on Scintilla's scale of 0 to 255, so the text and the selection stay readable
// under the colour.
constexpr int FocusLineAlpha = 128;
constexpr int ReadOnlyNoticeMs = 3500;
// Columns scrolled per wheel event with Shift held, whatever the size of the event's delta.
constexpr int ShiftWheelColumns = 5;
}  // namespace

// A key has one entry per list: adding again under the same key replaces the old call and moves it
// to the end, so it then runs after the others.
template <class F>
void TTavikEditor::AddKeyed(std::vector<TKeyed<F>>& List, const void* Key, F Call) {
  RemoveKeyed(List, Key);
  List.push_back({Key, std::move(Call)});
}

// Removing a key that has no entry does nothing, so an owner may call this without knowing whether
// it registered.
template <class F>
void TTavikEditor::RemoveKeyed(std::vector<TKeyed<F>>& List, const void* Key) {
  std::erase_if(List, [Key](const TKeyed<F>& k) { return k.Key == Key; });
}

// The order of the steps matters. The modified-lines strip must exist before SCN_MODIFIED is
// connected, because that handler writes to it; the lexer must be set before ApplyFont, which
// hands it the font; and FAttributes must exist before RegisterSettings, whose colour handler
// loads through it.
TTavikEditor::TTavikEditor(QWidget* Owner, int UseSettings) : TTavikTextControl(Owner), UseSettings(UseSettings) {
  ReserveEditorCommands();
  // Only our bindings act: the component's own key map is emptied.
  SendScintilla(SCI_CLEARALLCMDKEYS);
  ResetDefaultKeystrokes(Keystrokes);

  SetScrollPastEndOfFile(true);
  SendScintilla(SCI_SETTABINDENTS, 1UL);
  setTabWidth(2);
  setIndentationWidth(2);
  setIndentationsUseTabs(false);
  setAutoIndent(true);
  setIndentationGuides(true);
  // Several carets at once: typing goes to every selection, and a paste puts the text at each of
  // them instead of at the main one alone.
  SendScintilla(SCI_SETMULTIPLESELECTION, 1UL);
  SendScintilla(SCI_SETADDITIONALSELECTIONTYPING, 1UL);
  SendScintilla(SCI_SETMULTIPASTE, (unsigned long)SC_MULTIPASTE_EACH);
  SendScintilla(SCI_SETMOUSESELECTIONRECTANGULARSWITCH, 1UL);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);

  // The markers start without a colour of their own; MarkerForColor gives one its colour when a
  // focused line first needs it.
  for (int i = 0; i < FocusMarkerCount; ++i) {
    markerDefine(QsciScintilla::Background, FirstFocusMarker + i);
    SendScintilla(SCI_MARKERSETALPHA, (unsigned long)(FirstFocusMarker + i), long(FocusLineAlpha));
  }
  // Margin 1 is the symbol margin QScintilla shows by default; at width zero it takes no room
  // between the numbers and the folding margin.
  setMarginWidth(1, 0);

  FModifiedLines = new TTavikEditorModifiedLinesGutter(this);
  RightStrip = FModifiedLines;
  RightStripWidth = gui::Scale96ToScreen(6);
  FModifiedLines->Reset(LineCount());
  connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int position, int type, const char*, int, int added, int, int, int, int, int) {
            // Scintilla also reports styling, folding and marker changes through this signal.
            // Without the filter they would count as edits.
            if (!(type & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT))) return;
            // TextChanged compares this stamp to tell a real edit from a signal that came without
            // one.
            ++FChangeStamp;
            int line, column;
            OffsetToLineColumn(position, line, column);
            // The count of added lines is negative for a deletion, so the sign is turned: removing
            // three line breaks arrives as -3 and is passed on as 3.
            if (type & SC_MOD_INSERTTEXT) FModifiedLines->TextInserted(line, added);
            else FModifiedLines->TextDeleted(line, -added);
          });
  connect(this, &QsciScintilla::textChanged, this, [this] { TextChanged(); });
  connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int updated) { UpdateUI(updated); });
  // The numbers grow and shrink with the zoom: measure them again.
  connect(this, &QsciScintillaBase::SCN_ZOOM, this, [this] {
    // FitLineNumbers works with five digits or more, so zero can't equal its count and forces a
    // new measurement.
    FLineNumberDigits = 0;
    FitLineNumbers();
  });
  connect(this, &QsciScintilla::modificationChanged, this, [this](bool) {
    // Sent when the document becomes modified and also when it returns to its saved state, so a
    // handler has to ask which of the two holds.
    for (auto& h : std::vector(FStatusHandlers)) h.Call(scModified);
  });

  FHighlighter = new TTavikEditorHighlighter(this);
  setLexer(FHighlighter);
  // A jump far into a big file answers at once: what lies between the
  // styled part and the view is styled in idle time, a bounded piece a pass.
  SendScintilla(SCI_SETIDLESTYLING, (unsigned long)SC_IDLESTYLING_TOVISIBLE);
  setFolding(BoxedTreeFoldStyle, 2);
  // The two box indicators are drawn under the text, so a filled box doesn't cover the characters
  // it marks. The link indicator is a plain underline.
  SendScintilla(SCI_INDICSETSTYLE, (unsigned long)FindIndicator, long(INDIC_FULLBOX));
  SendScintilla(SCI_INDICSETUNDER, (unsigned long)FindIndicator, 1L);
  SendScintilla(SCI_INDICSETSTYLE, (unsigned long)CaretSelectionIndicator, long(INDIC_FULLBOX));
  SendScintilla(SCI_INDICSETUNDER, (unsigned long)CaretSelectionIndicator, 1L);
  SendScintilla(SCI_INDICSETSTYLE, (unsigned long)LinkIndicator, long(INDIC_PLAIN));
  setMarginLineNumbers(0, true);
  ApplyColors();
  ApplyFont();
  FAttributes = std::make_unique<TTavikEditor_Attributes>(this);

  // ParamHint and CompletionBox are plain pointers into plug-ins that FPlugins owns from here on.
  // They are valid until the destructor clears that list.
  auto paramHint = std::make_unique<TTavikParamHint>(this);
  ParamHint = paramHint.get();
  AddPlugin(std::move(paramHint));
  auto completionBox = std::make_unique<TTavikCompletionBox>(this);
  CompletionBox = completionBox.get();
  AddPlugin(std::move(completionBox));

  AddPlugin(std::make_unique<TTavikEditorPlugin_MultiCaret>(this));
  AddPlugin(std::make_unique<TTavikEditorPlugin_BlockCompletion>(this));
  AddPlugin(std::make_unique<TTavikEditorPlugin_DocGenerator>(this));
  AddPlugin(std::make_unique<TTavikEditorPlugin_CommentBlock>(this));
  AddPlugin(std::make_unique<TTavikEditorPlugin_History>(this));
  AddPlugin(std::make_unique<TTavikCodeComplete>(this));

  RegisterSettings();
}

void TTavikEditor::AddPlugin(std::unique_ptr<TTavikEditorPlugin> Plugin) { FPlugins.push_back(std::move(Plugin)); }

// The plug-ins go first, while the handler lists and the text control still exist, so a plug-in
// can still unregister itself as it is destroyed. Queued calls and setting handlers capture this
// editor and must be gone before its members are. The lexer is detached last, before the base
// class is taken down.
TTavikEditor::~TTavikEditor() {
  FPlugins.clear();
  FAttributes.reset();
  FQueuedCalls.Clear();
  FSettingHandlers.clear();
  setLexer(nullptr);
}

// Ties the editor to the shared settings. The registrations are kept in FSettingHandlers, and
// their handlers capture this editor, so they must not outlive it; the destructor clears them.
void TTavikEditor::RegisterSettings() {
  TTavikSettings* settings = nullptr;
  try {
    settings = &TavikSettings();
  } catch (const std::exception&) {
    // An editor outside the IDE keeps the defaults and the default bindings.
    return;
  }
  auto on = [this](TTavikSetting* setting, std::function<void(TTavikSetting&)> handler) {
    FSettingHandlers.push_back(TTavikSettings::RegisterChangeHandler(setting, {this, std::move(handler)}, true));
  };
  auto& e = settings->Editor;
  // The UseColors bit is tested at each change, not at registration, so changing UseSettings later
  // takes effect with the next change of the setting.
  on(e.CustomColors, [this](TTavikSetting& s) {
    if (UseSettings & UseColors) ApplyColorFile(s.AsString());
  });
  // Runs whether or not the bit is set and passes it on as a flag, so the loader also learns when
  // the user's own bindings are not wanted.
  on(e.Keystrokes, [this](TTavikSetting&) { LoadEditorKeystrokes(Keystrokes, (UseSettings & UseKeystrokes) != 0); });
  // Two things go together here: how far the view scrolls to the right, and whether the caret may
  // stand in the virtual space behind the end of a line.
  on(e.AllowCaretPastEOL, [this](TTavikSetting& s) {
    SetScrollPastEndOfLine(s.AsBoolean());
    SendScintilla(SCI_SETVIRTUALSPACEOPTIONS, s.AsBoolean() ? (unsigned long)SCVS_USERACCESSIBLE : 0UL);
  });
  on(e.RightMargin, [this](TTavikSetting& s) { setEdgeColumn(int(s.AsInteger())); });
  on(e.RightMarginVisible, [this](TTavikSetting& s) { setEdgeMode(s.AsBoolean() ? EdgeLine : EdgeNone); });
  on(e.AntiAliased, [this](TTavikSetting& s) { SetFontAntialiasing(s.AsBoolean()); });
  on(e.FontSize, [this](TTavikSetting& s) { SetEditorFontSize(int(s.AsInteger())); });
  // A font that is not installed leaves the current one in place, instead of letting Qt substitute
  // another.
  on(e.FontName, [this](TTavikSetting& s) {
    if (FontExists(s.AsString())) SetEditorFontName(s.AsString());
  });
}

void TTavikEditor::ApplyColorFile(const std::string& FileName) { FAttributes->LoadFromFile(FileName); }

void TTavikEditor::MarkTextSaved() { FModifiedLines->MarkSaved(); }

void TTavikEditor::ResetChangedLines() { FModifiedLines->Reset(LineCount()); }

// Setting the colour already in use returns early and spares the strip a repaint; SetSavedColor
// does the same.
void TTavikEditor::SetModifiedColor(TColor Color) {
  if (FModifiedLines->ModifiedColor == Color) return;
  FModifiedLines->ModifiedColor = Color;
  FModifiedLines->update();
}

void TTavikEditor::SetSavedColor(TColor Color) {
  if (FModifiedLines->SavedColor == Color) return;
  FModifiedLines->SavedColor = Color;
  FModifiedLines->update();
}

// FCaretColor keeps the colour that was asked for, not the one put in its place, so a later change
// of the background can decide afresh.
void TTavikEditor::SetCaretColor(TColor Color) {
  FCaretColor = Color;
  // The caret is painted solid: in the background's own colour (the
  // default) it would vanish, so it takes the text colour then.
  setCaretForegroundColor(ToQColor(Color == EditorColor() ? FontColor() : Color));
}

// The caret colour is applied again because its choice depends on the background: a caret that was
// visible before may now have the background's colour, or the other way round.
void TTavikEditor::SetEditorColor(TColor Color) {
  TTavikTextControl::SetEditorColor(Color);
  SetCaretColor(FCaretColor);
}

// --- commands ---------------------------------------------------------------

void TTavikEditor::AddCommandHook(const void* Key, TCommandHook Hook) { AddKeyed(FCommandHooks, Key, std::move(Hook)); }
void TTavikEditor::RemoveCommandHook(const void* Key) { RemoveKeyed(FCommandHooks, Key); }
void TTavikEditor::AddKeyPreHandler(const void* Key, TKeyHandler Handler) { AddKeyed(FKeyHandlers, Key, std::move(Handler)); }
void TTavikEditor::RemoveKeyPreHandler(const void* Key) { RemoveKeyed(FKeyHandlers, Key); }
void TTavikEditor::AddMouseHandler(const void* Key, TMouseHandler Handler) { AddKeyed(FMouseHandlers, Key, std::move(Handler)); }
void TTavikEditor::RemoveMouseHandler(const void* Key) { RemoveKeyed(FMouseHandlers, Key); }
void TTavikEditor::AddCaretHandler(const void* Key, std::function<void()> Handler) { AddKeyed(FCaretHandlers, Key, std::move(Handler)); }
void TTavikEditor::RemoveCaretHandler(const void* Key) { RemoveKeyed(FCaretHandlers, Key); }
void TTavikEditor::AddStatusChangeHandler(const void* Key, std::function<void(int)> Handler) {
  AddKeyed(FStatusHandlers, Key, std::move(Handler));
}
void TTavikEditor::RemoveStatusChangeHandler(const void* Key) { RemoveKeyed(FStatusHandlers, Key); }

// Runs a command between two rounds of hooks. A hook that sets the handled flag in the first round
// replaces the command: DoCommand, the remaining hooks and the second round are skipped. In the
// second round it ends the round and makes the result true, even where DoCommand returned false.
// The result tells HandleKey whether a typed character was taken.
bool TTavikEditor::ExecuteCommand(int Command, const std::string& Char) {
  // Menus come in here as keys do, and an undo of a large edit (a Replace
  // All) is as many changes as that edit had: announce them once, after.
  bool result = false;
  WithChangesAnnouncedAfter([&] {
    int command = Command;
    std::string text = Char;
    bool handled = false;
    // A copy: hooks may add or remove hooks.
    const auto hooks = FCommandHooks;
    for (const auto& h : hooks) {
      h.Call(false, handled, command, text);
      if (handled) {
        result = true;
        return;
      }
    }
    result = DoCommand(command, text);
    // Shown after DoCommand has refused the edit. It tests the local command, the same value
    // DoCommand was given.
    if (isReadOnly() && IsEditingCommand(command)) ShowReadOnlyNotice();
    for (const auto& h : hooks) {
      h.Call(true, handled, command, text);
      if (handled) {
        result = true;
        return;
      }
    }
  });
  return result;
}

bool TTavikEditor::DoCommand(int Command, const std::string& Char) {
  // An editing command on read-only text counts as done: returning false would let a typed key
  // travel on to the parent widget.
  if (isReadOnly() && IsEditingCommand(Command)) return true;
  // Commands with a direct Scintilla counterpart end here; the switch below holds those that need
  // more than one message or a decision.
  if (const int message = EditorCommandMessage(Command); message != 0) {
    SendScintilla(unsigned(message));
    return true;
  }
  switch (Command) {
    case ecChar:
    case ecString:
    case ecImeStr:
      // Control characters other than the tab are refused. Escape, for example, arrives as
      // character 27, and HandleKey then ignores the event unless a binding took it.
      if (Char.empty() || (Char.size() == 1 && (unsigned char)Char[0] < 32 && Char[0] != '\t')) return false;
      InsertTyped(Char);
      return true;
    // The break goes in at the caret, and the caret then returns to its old offset, so the rest of
    // the line moves down while the caret stays where it was.
    case ecInsertLine: {
      const long pos = SendScintilla(SCI_GETCURRENTPOS);
      SendScintilla(SCI_NEWLINE);
      SendScintilla(SCI_GOTOPOS, (unsigned long)pos);
      return true;
    }
    case ecDeleteCharNoCrLf:
      // Leaves the line break alone. On a line of 5 characters, column 5 deletes the last one,
      // while column 6, the end of the line, deletes nothing and the next line is not pulled up.
      if (CaretColumn() <= LineLength(CaretLine())) SendScintilla(SCI_CLEAR);
      return true;
    case ecBlockIndent:
    case ecBlockUnindent:
      BlockIndent(Command == ecBlockIndent);
      return true;
    // Reported as not done unless a hook takes the command.
    case ecMoveSelectLeft:
    case ecMoveSelectRight:
      return false;
    case ecMatchBracket:
      moveToMatchingBrace();
      return true;
    case ecLineSelect: {
      // The selection runs to the start of the next line and so includes the line break. The last
      // line has none, so there it stops behind the last character.
      const int line = CaretLine();
      SendScintilla(SCI_SETSEL, (unsigned long)Offset(line, 1),
                    long(line < LineCount() ? Offset(line + 1, 1) : Offset(line, LineLength(line) + 1)));
      return true;
    }
    case ecFoldLevel1: case ecFoldLevel2: case ecFoldLevel3: case ecFoldLevel4: case ecFoldLevel5:
    case ecFoldLevel6: case ecFoldLevel7: case ecFoldLevel8: case ecFoldLevel9: case ecFoldLevel0:
      // Relies on ecFoldLevel1 to ecFoldLevel9 having consecutive values: ecFoldLevel3 gives 2 + 1
      // = 3. ecFoldLevel0 is handled apart and gives 0.
      FoldToLevel(Command == ecFoldLevel0 ? 0 : Command - ecFoldLevel1 + 1);
      return true;
    case ecFoldCurrent:
    case ecUnFoldCurrent: {
      // On a line that opens no block, the block around it is meant, so its header is looked up.
      // Scintilla answers -1 when no block encloses the line.
      long line = SendScintilla(SCI_LINEFROMPOSITION, (unsigned long)SendScintilla(SCI_GETCURRENTPOS));
      if (!(SendScintilla(SCI_GETFOLDLEVEL, (unsigned long)line) & SC_FOLDLEVELHEADERFLAG))
        line = SendScintilla(SCI_GETFOLDPARENT, (unsigned long)line);
      if (line < 0) return false;
      SendScintilla(SCI_FOLDLINE, (unsigned long)line, Command == ecFoldCurrent ? long(SC_FOLDACTION_CONTRACT)
                                                                                : long(SC_FOLDACTION_EXPAND));
      return true;
    }
    case ecColSelEditorTop:
    case ecColSelEditorBottom: {
      // The mode must be set before the move, so that the extending move grows a rectangle and not
      // a stream selection.
      SendScintilla(SCI_SETSELECTIONMODE, (unsigned long)SC_SEL_RECTANGLE);
      SendScintilla(Command == ecColSelEditorTop ? SCI_DOCUMENTSTARTEXTEND : SCI_DOCUMENTENDEXTEND);
      return true;
    }
    default:
      return false;
  }
}

// The whole text is styled first, since fold levels are set along with the styling and idle
// styling may not have reached the end of the file yet. Opening everything next means the result
// doesn't depend on what was folded before.
void TTavikEditor::FoldToLevel(int Level) {
  // Level 0 opens every block; level n closes the blocks n deep and deeper.
  SendScintilla(SCI_COLOURISE, 0UL, -1L);
  SendScintilla(SCI_FOLDALL, (unsigned long)SC_FOLDACTION_EXPAND);
  if (Level == 0) return;
  const int count = LineCount();
  for (int line = 0; line < count; ++line) {
    // The level without its base is the depth, counted from 0. For Level 2 the test is depth >= 1,
    // so an outermost block at depth 0 stays open and the blocks inside it close.
    const long level = SendScintilla(SCI_GETFOLDLEVEL, (unsigned long)line);
    if ((level & SC_FOLDLEVELHEADERFLAG) && (level & SC_FOLDLEVELNUMBERMASK) - SC_FOLDLEVELBASE >= Level - 1)
      SendScintilla(SCI_FOLDLINE, (unsigned long)line, long(SC_FOLDACTION_CONTRACT));
  }
}

void TTavikEditor::InsertTyped(const std::string& Text) {
  // Typed text goes through the component's own character path, which
  // types at every caret and honours overwrite mode. That path takes one
  // character at a time: longer text goes in character by character, as
  // one undo step.
  std::vector<std::string> characters;
  for (size_t i = 0; i < Text.size();) {
    const unsigned char lead = (unsigned char)Text[i];
    // The lead byte of a UTF-8 character gives its length: 0x61 takes 1 byte, 0xC3 takes 2, 0xE2
    // takes 3. The minimum keeps a sequence cut off at the end of the text from reaching past it.
    const size_t n = std::min(Text.size() - i, size_t(lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1));
    characters.push_back(Text.substr(i, n));
    i += n;
  }
  if (characters.size() > 1) SendScintilla(SCI_BEGINUNDOACTION);
  try {
    for (const std::string& character : characters) {
      // Key code 0 and no modifiers leave the text as the event's whole content. It goes straight
      // to the base component's handler, because this class's keyPressEvent would turn it into a
      // command again and never finish.
      QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromStdString(character));
      QsciScintillaBase::keyPressEvent(&typed);
    }
  } catch (const std::exception&) {
    // A character the component cannot take (broken UTF-8) ends the typing.
  }
  // Stands behind the catch, so the undo group is closed even when a character ended the typing
  // early.
  if (characters.size() > 1) SendScintilla(SCI_ENDUNDOACTION);
}

void TTavikEditor::BlockIndent(bool Indent) {
  int l1, c1, l2, c2;
  SelectionBounds(l1, c1, l2, c2);
  if (l2 > l1 && c2 == 1) --l2;
  SendScintilla(SCI_BEGINUNDOACTION);
  for (int line = l1; line <= l2; ++line) Indent ? indent(line - 1) : unindent(line - 1);
  SendScintilla(SCI_ENDUNDOACTION);
}

// Returns 0 for a key without a key code, and callers read 0 as no command bound.
int TTavikEditor::CommandOfKey(const QKeyEvent* Event) const {
  const uint16_t key = QtKeyToKeyCode(Event->key());
  if (key == 0) return 0;
  return FindKeyCommand(Keystrokes, key, QtModifiersToShift(int(Event->modifiers())));
}

bool TTavikEditor::event(QEvent* Event) {
  // Only bound keys are taken from the menus' shortcuts.
  if (Event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(Event);
    // A printable character without Ctrl or Alt is claimed too, even if unbound; otherwise a menu
    // shortcut on a plain letter would swallow it while the user types. Accepting a
    // ShortcutOverride makes Qt deliver the key as an ordinary key press.
    const bool typed = !key->text().isEmpty() && key->text()[0].isPrint() &&
                       !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (CommandOfKey(key) != 0 || typed) Event->accept();
    else Event->ignore();
    return true;
  }
  return TTavikTextControl::event(Event);
}

void TTavikEditor::keyPressEvent(QKeyEvent* Event) {
  // Ctrl pressed over a word shows the link without waiting for a move.
  if (Event->key() == Qt::Key_Control) UpdateLinkAtCursor(true);
  // The event boundary: an error of a command or hook becomes an output
  // line and never reaches Qt.
  WithChangesAnnouncedAfter([&] {
    try {
      HandleKey(Event);
    } catch (const std::exception& e) {
      OutputLine(e.what());
      Event->accept();
    }
  });
}

// The order sets who wins: pre-handlers may take a key before its binding is looked up, and a
// binding comes before plain typing. A key nobody takes is ignored, so Qt offers it to the parent
// widget.
void TTavikEditor::HandleKey(QKeyEvent* Event) {
  for (const auto& h : std::vector(FKeyHandlers))
    if (h.Call(Event)) {
      Event->accept();
      return;
    }
  if (const int command = CommandOfKey(Event); command != 0) {
    ExecuteCommand(command);
    Event->accept();
    return;
  }
  const QString text = Event->text();
  // Text that comes with Ctrl or Alt held is not typed; such a key acts through a binding or not
  // at all.
  const bool ctrlOrAlt = (Event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0;
  if (!text.isEmpty() && !ctrlOrAlt && ExecuteCommand(ecChar, text.toStdString())) {
    Event->accept();
    return;
  }
  Event->ignore();
}

// --- mouse, wheel and drops ---------------------------------------------------

void TTavikEditor::mousePressEvent(QMouseEvent* Event) {
  for (const auto& h : std::vector(FMouseHandlers))
    if (h.Call(Event)) {
      Event->accept();
      return;
    }
  int start, end;
  // Follows a link only with a handler set and a word under the pointer. Otherwise a Ctrl click
  // keeps its meaning in the base control. The base control doesn't see a click that is followed,
  // so it starts no selection.
  if (Event->button() == Qt::LeftButton && (Event->modifiers() & Qt::ControlModifier) && OnClickLink &&
      WordRangeAt(Event->pos(), start, end)) {
    // The caret first, so that the handler looks up the clicked word.
    HideLink();
    SendScintilla(SCI_GOTOPOS, (unsigned long)SendScintilla(SCI_POSITIONFROMPOINTCLOSE, (unsigned long)Event->pos().x(),
                                                            long(Event->pos().y())));
    OnClickLink();
    Event->accept();
    return;
  }
  TTavikTextControl::mousePressEvent(Event);
}

void TTavikEditor::mouseMoveEvent(QMouseEvent* Event) {
  TTavikTextControl::mouseMoveEvent(Event);
  // With a button held the user is dragging, so no link is shown even if Ctrl is down.
  UpdateLink(Event->pos(), Event->buttons() == Qt::NoButton && (Event->modifiers() & Qt::ControlModifier));
}

void TTavikEditor::keyReleaseEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_Control) HideLink();
  TTavikTextControl::keyReleaseEvent(Event);
}

void TTavikEditor::leaveEvent(QEvent* Event) {
  HideLink();
  TTavikTextControl::leaveEvent(Event);
}

// Once the focus is gone, the release of Ctrl goes to another widget, and keyReleaseEvent would
// not remove the link.
void TTavikEditor::focusOutEvent(QFocusEvent* Event) {
  HideLink();
  TTavikTextControl::focusOutEvent(Event);
}

bool TTavikEditor::WordRangeAt(const QPoint& At, int& Start, int& End) const {
  // The character under the point, not the nearest gap: the blank right
  // of a word is no part of it.
  const long pos = SendScintilla(SCI_CHARPOSITIONFROMPOINTCLOSE, (unsigned long)At.x(), long(At.y()));
  if (pos < 0) return false;
  int line, column;
  OffsetToLineColumn(int(pos), line, column);
  int first, last;
  // The word's last column is exclusive, so the column has to lie from first up to last - 1.
  if (WordAt(line, column, &first, &last).empty() || column < first || column >= last) return false;
  // Turns the word's columns into document offsets around the hit position. With pos 40 in column
  // 7 and a word from column 5 up to 9, the range is 40 - 2 = 38 to 40 + 2 = 42.
  Start = int(pos) - (column - first);
  End = int(pos) + (last - column);
  return true;
}

// FLinkStart and FLinkEnd hold the range drawn now, and -1 stands for no link. The indicator is
// redrawn only when the word under the pointer changes, so moving within one word costs little.
void TTavikEditor::UpdateLink(const QPoint& At, bool Ctrl) {
  int start = -1, end = -1;
  if (!Ctrl || !OnClickLink || !WordRangeAt(At, start, end)) {
    HideLink();
    return;
  }
  if (start != FLinkStart || end != FLinkEnd) {
    HideLink();
    FLinkStart = start;
    FLinkEnd = end;
    SendScintilla(SCI_INDICSETFORE, (unsigned long)LinkIndicator, long(FontColor() & 0xFFFFFF));
    SendScintilla(SCI_SETINDICATORCURRENT, (unsigned long)LinkIndicator);
    SendScintilla(SCI_INDICATORFILLRANGE, (unsigned long)start, long(end - start));
  }
  // Again on every move: the component sets its own cursor as the mouse moves.
  viewport()->setCursor(Qt::PointingHandCursor);
}

// A key event carries no mouse position, so the pointer's place is asked for and mapped to the
// viewport.
void TTavikEditor::UpdateLinkAtCursor(bool Ctrl) { UpdateLink(viewport()->mapFromGlobal(QCursor::pos()), Ctrl); }

void TTavikEditor::HideLink() {
  if (FLinkStart < 0) return;
  SendScintilla(SCI_SETINDICATORCURRENT, (unsigned long)LinkIndicator);
  SendScintilla(SCI_INDICATORCLEARRANGE, (unsigned long)FLinkStart, long(FLinkEnd - FLinkStart));
  FLinkStart = FLinkEnd = -1;
  viewport()->unsetCursor();
}

void TTavikEditor::wheelEvent(QWheelEvent* Event) {
  if (Event->modifiers() & Qt::ShiftModifier) {
    // Some platforms turn the wheel sideways while Shift is held and report the movement in x,
    // with y at zero.
    const int delta = Event->angleDelta().y() != 0 ? Event->angleDelta().y() : Event->angleDelta().x();
    // The text follows the position read back from the scroll bar, not the one asked for, so both
    // agree even where the bar doesn't take the full step.
    HorzScrollBar->SetPosition(HorzScrollBar->Position() + (delta > 0 ? -ShiftWheelColumns : ShiftWheelColumns));
    SetLeftColumn(HorzScrollBar->Position());
    Event->accept();
    return;
  }
  if (Event->modifiers() & Qt::ControlModifier) {
    // Zooming changes the font size; the setting follows once the event is
    // over, so every script editor takes the same size.
    const int delta = Event->angleDelta().y();
    if (delta != 0) {
      SetEditorFontSize(EditorFont().pointSize() + (delta > 0 ? 1 : -1));
      // The size is read when the call runs, so several quick wheel steps end with the last one.
      // The new value reaches the editors through the FontSize handler of RegisterSettings.
      // Without settings, outside the IDE, the zoom stays local to this editor.
      FQueuedCalls.Queue([this] {
        try {
          TavikSettings().Editor.FontSize->SetValue(int64_t(EditorFont().pointSize()));
        } catch (const std::exception&) {
        }
      });
    }
    Event->accept();
    return;
  }
  TTavikTextControl::wheelEvent(Event);
}

namespace {
// Null when the drag comes from another application or from a widget that isn't such a tree; the
// base control then treats it as an ordinary text drop.
TTavikInternalTreeView* TreeSource(const QDropEvent* Event) {
  return dynamic_cast<TTavikInternalTreeView*>(Event->source());
}
}  // namespace

void TTavikEditor::dragEnterEvent(QDragEnterEvent* Event) {
  if (TreeSource(Event) != nullptr) Event->acceptProposedAction();
  else TTavikTextControl::dragEnterEvent(Event);
}

void TTavikEditor::dragMoveEvent(QDragMoveEvent* Event) {
  if (TreeSource(Event) != nullptr) Event->acceptProposedAction();
  else TTavikTextControl::dragMoveEvent(Event);
}

void TTavikEditor::dropEvent(QDropEvent* Event) {
  if (TreeSource(Event) == nullptr) {
    TTavikTextControl::dropEvent(Event);
    return;
  }
  Event->acceptProposedAction();
  DropFrom(Event->source(), Event->position().toPoint());
}

// Inserts the first-column text of the tree's selected node at the text position nearest to the
// point. The dragged data itself isn't read: what counts is the selection at the time of the drop.
// Returns false, with nothing inserted, for another kind of source, a tree without an owner or no
// selection.
bool TTavikEditor::DropFrom(QObject* Source, const QPoint& At) {
  auto* tree = dynamic_cast<TTavikInternalTreeView*>(Source);
  TTavikTreeNode* node = tree != nullptr && tree->Owner() != nullptr ? tree->Owner()->GetSelected() : nullptr;
  if (node == nullptr) return false;
  const long pos = SendScintilla(SCI_POSITIONFROMPOINT, (unsigned long)At.x(), long(At.y()));
  const std::string text = node->text(0).toStdString();
  SendScintilla(SCI_INSERTTEXT, (unsigned long)pos, text.c_str());
  return true;
}

// --- fonts --------------------------------------------------------------------

void TTavikEditor::SetEditorFont(const QFont& Font) {
  TTavikTextControl::SetEditorFont(Font);
  // An open popup was placed beside text of the old size, so it is closed rather than left
  // standing in the wrong spot.
  if (CompletionPopup) CompletionPopup->hide();
  if (ParamHintPopup) ParamHintPopup->hide();
}

void TTavikEditor::ApplyFont() {
  TTavikTextControl::ApplyFont();
  // With a lexer set, the styles take their fonts from it, so the control's own font alone would
  // not show. Style -1 stands for all styles.
  if (lexer() != nullptr) {
    lexer()->setDefaultFont(EditorFont());
    lexer()->setFont(EditorFont(), -1);
  }
  FLineNumberDigits = 0;  // the digits' width changes with the font
  FitLineNumbers();
}

void TTavikEditor::FitLineNumbers() {
  // Room for five digits at least, and for every digit of the last line's
  // number: a file of 100,000 lines or more would have its numbers cut.
  const int digits = std::max(5, int(std::to_string(lines()).size()));
  // This runs with every UpdateUI, and measuring is the costly part, so it stops here while the
  // digit count is the same. 99,999 lines still fit in five digits; 100,000 need six.
  if (digits == FLineNumberDigits) return;
  FLineNumberDigits = digits;
  // Measured in the numbers' own style as drawn now (font and zoom), with
  // the widest digit, and with the room the drawing needs beside it:
  // without it the first digit is cut at some sizes.
  int widest = 0;
  // Digits may differ in width in a proportional font, so each is measured as a full number, from
  // 00000 to 99999, and the widest counts.
  for (char digit = '0'; digit <= '9'; digit++)
    widest = std::max(widest, int(SendScintilla(SCI_TEXTWIDTH, (unsigned long)STYLE_LINENUMBER,
                                                std::string(size_t(digits), digit).c_str())));
  setMarginWidth(0, widest + LineNumberGap);
}

// --- change and status --------------------------------------------------------

void TTavikEditor::TextChanged() {
  // Without an insertion or deletion since the last announcement there is nothing to tell, so
  // neither the focused lines nor OnModified are touched.
  if (FChangeStamp == FLastChangeStamp) return;
  ClearFocusedLines();
  if (OnModified) OnModified();
  FLastChangeStamp = FChangeStamp;
}

void TTavikEditor::UpdateUI(int Updated) {
  FitLineNumbers();
  int changes = 0;
  if (Updated & SC_UPDATE_SELECTION) {
    changes |= scSelection;
    HighlightSelectedWord();
  }
  const int line = CaretLine(), column = CaretColumn(), top = TopLine(), left = LeftColumn();
  if (column != FLastCaretColumn) changes |= scCaretX;
  if (line != FLastCaretLine) changes |= scCaretY;
  if (top != FLastTopLine) changes |= scTopLine;
  if (left != FLastLeftColumn) changes |= scLeftChar;
  // Stored before any handler runs: a handler that moves the caret or scrolls can set off another
  // update, which must then compare with these values and not with the older ones.
  FLastCaretLine = line;
  FLastCaretColumn = column;
  FLastTopLine = top;
  FLastLeftColumn = left;
  // Caret handlers run before the status handlers, and only when the line or the column differs; a
  // selection that changes with the caret in place reaches the status handlers alone.
  if (changes & (scCaretX | scCaretY))
    for (const auto& h : std::vector(FCaretHandlers)) h.Call();
  if (changes != 0)
    for (const auto& h : std::vector(FStatusHandlers)) h.Call(changes);
}

// Marks the other occurrences of the selected word. Old marks are cleared before the tests, so an
// empty selection, several selections, or text with anything but identifier characters in it
// leaves none behind.
void TTavikEditor::HighlightSelectedWord() {
  const long length = SendScintilla(SCI_GETLENGTH);
  SendScintilla(SCI_SETINDICATORCURRENT, (unsigned long)CaretSelectionIndicator);
  SendScintilla(SCI_INDICATORCLEARRANGE, 0UL, length);
  const long from = SendScintilla(SCI_GETSELECTIONSTART), to = SendScintilla(SCI_GETSELECTIONEND);
  if (from == to || SendScintilla(SCI_GETSELECTIONS) > 1) return;
  // Cut to the length of the selection, so that nothing bytes() may return beyond it gets into the
  // search.
  const std::string word = bytes(int(from), int(to)).toStdString().substr(0, size_t(to - from));
  if (!std::all_of(word.begin(), word.end(), [](char c) { return IsIdentChar((unsigned char)c); })) return;
  // Keywords are everywhere: they are not highlighted.
  SendScintilla(SCI_COLOURISE, (unsigned long)from, long(to));
  if (lexer() != nullptr && SendScintilla(SCI_GETSTYLEAT, (unsigned long)from) == int(EHighlighterStyle::ReservedWord)) return;
  // Whole words are asked for, but not matching case: with Value selected, value is marked too,
  // while Values is not.
  SendScintilla(SCI_SETSEARCHFLAGS, (unsigned long)SCFIND_WHOLEWORD);
  for (long at = 0;;) {
    SendScintilla(SCI_SETTARGETSTART, (unsigned long)at);
    SendScintilla(SCI_SETTARGETEND, (unsigned long)length);
    const long found = SendScintilla(SCI_SEARCHINTARGET, (unsigned long)word.size(), word.c_str());
    if (found < 0) break;
    const long end = SendScintilla(SCI_GETTARGETEND);
    // The selected occurrence itself is left out, as the selection already shows it.
    if (found != from) SendScintilla(SCI_INDICATORFILLRANGE, (unsigned long)found, end - found);
    // Moves on by at least one byte, so the loop ends even if a match were empty.
    at = std::max(end, found + 1);
  }
}

// --- focused lines ------------------------------------------------------------

int TTavikEditor::MarkerForColor(TColor Color) {
  for (size_t i = 0; i < FMarkerColors.size(); ++i)
    if (FMarkerColors[i] == Color) return FirstFocusMarker + int(i);
  if (FMarkerColors.size() == FocusMarkerCount) FMarkerColors.pop_back();  // the last colour gives way
  FMarkerColors.push_back(Color);
  const int marker = FirstFocusMarker + int(FMarkerColors.size()) - 1;
  setMarkerBackgroundColor(ToQColor(Color), marker);
  SendScintilla(SCI_MARKERSETALPHA, (unsigned long)marker, long(FocusLineAlpha));
  return marker;
}

void TTavikEditor::FocusLine(int Line, int Column, TColor Color) {
  // While this is set, ClearFocusedLines does nothing, so moving the caret and scrolling below
  // can't wipe the lines focused so far.
  FFocusing = true;
  SetCaret(Line, Column);
  SetTopLine(Line - LinesInWindow() / 2);
  if (focusPolicy() != Qt::NoFocus && isVisible() && isEnabled()) setFocus();
  // The first entry of a line decides its colour.
  if (FocusedLineColor(Line) == NoColor) markerAdd(Line - 1, MarkerForColor(Color));
  // ClearFocusedLines leaves its entries in the list with line -1. They are used again here, so
  // the list grows no longer than the most lines focused at one time.
  auto free = std::find_if(FFocusedLines.begin(), FFocusedLines.end(), [](const TFocusedLine& f) { return f.Line == -1; });
  if (free != FFocusedLines.end()) *free = {Line, Color};
  else FFocusedLines.push_back({Line, Color});
  // Counts entries, not distinct lines: focusing the same line twice adds two. It is used to tell
  // quickly whether there are any.
  ++FFocusedLineCount;
  FFocusing = false;
  viewport()->update();
}

TColor TTavikEditor::FocusedLineColor(int Line) const {
  if (FFocusedLineCount == 0) return NoColor;
  for (const TFocusedLine& f : FFocusedLines)
    if (f.Line == Line) return f.Color;
  return NoColor;
}

// Takes the markers off and frees the entries by setting their line to -1; their colours and the
// marker colours stay for later use.
void TTavikEditor::ClearFocusedLines() {
  if (FFocusing || FFocusedLineCount < 1) return;
  FFocusedLineCount = 0;
  for (TFocusedLine& f : FFocusedLines) f.Line = -1;
  for (int i = 0; i < FocusMarkerCount; ++i) markerDeleteAll(FirstFocusMarker + i);
  viewport()->update();
}

// --- read-only notice ---------------------------------------------------------

void TTavikEditor::ShowReadOnlyNotice() {
  // Built on first use and then kept. Its colours are those of that moment, while the font is
  // taken from the editor at each call.
  if (FReadOnlyNotice == nullptr) {
    FReadOnlyNotice = new QFrame(this);
    FReadOnlyNotice->setFrameShape(QFrame::NoFrame);
    FReadOnlyNotice->setAutoFillBackground(true);
    QPalette palette = FReadOnlyNotice->palette();
    palette.setColor(QPalette::Window, ToQColor(BlendHalf(EditorColor(), 0x000080)));
    palette.setColor(QPalette::WindowText, ToQColor(FontColor()));
    FReadOnlyNotice->setPalette(palette);
    auto* layout = new QVBoxLayout(FReadOnlyNotice);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(new QLabel("This file is read only!", FReadOnlyNotice));
    FReadOnlyNotice->hide();
  }
  QFont bold = EditorFont();
  bold.setBold(true);
  FReadOnlyNotice->setFont(bold);
  // A notice already on screen keeps its running timer: further refused keys neither extend it nor
  // start a second one.
  if (FReadOnlyNotice->isVisible()) return;
  FReadOnlyTimer = new QTimer(this);
  FReadOnlyTimer->setSingleShot(true);
  FReadOnlyTimer->setInterval(ReadOnlyNoticeMs);
  connect(FReadOnlyTimer, &QTimer::timeout, this, [this] {
    FReadOnlyNotice->hide();
    // The timer is deleted from within its own signal, so it has to be deferred until the signal
    // has returned.
    FReadOnlyTimer->deleteLater();
    FReadOnlyTimer = nullptr;
  });
  FReadOnlyTimer->start();
  // The size is settled after the font and before the placing, since a different font changes the
  // room the text needs.
  FReadOnlyNotice->adjustSize();
  PlaceReadOnlyNotice();
  FReadOnlyNotice->show();
  FReadOnlyNotice->raise();
}

// Centres the notice in the editor. resizeEvent calls this too, possibly before any notice was
// made, hence the null test.
void TTavikEditor::PlaceReadOnlyNotice() {
  if (FReadOnlyNotice == nullptr) return;
  const QSize size = FReadOnlyNotice->sizeHint();
  FReadOnlyNotice->setGeometry((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
}

void TTavikEditor::contextMenuEvent(QContextMenuEvent* Event) {
  if (PopupMenu == nullptr) {
    TTavikTextControl::contextMenuEvent(Event);
    return;
  }
  // popup returns at once, unlike exec, so no nested event loop runs inside this handler.
  PopupMenu->popup(Event->globalPos());
  Event->accept();
}

void TTavikEditor::resizeEvent(QResizeEvent* Event) {
  TTavikTextControl::resizeEvent(Event);
  PlaceReadOnlyNotice();
}

// --- queries ------------------------------------------------------------------

std::string TTavikEditor::GetExpression(int Column, int Line) const {
  if (Line < 1 || Line > LineCount()) return {};
  const std::string text = LineText(Line);
  if (Column < 1 || Column > int(text.size())) return {};
  int parens = 0, brackets = 0, stop = 0;
  for (int i = Column; i >= 1; --i) {
    const char c = text[i - 1];
    if (c == ')') ++parens;
    else if (c == '(') {
      if (--parens < 0) { stop = i; break; }
    } else if (c == ']') ++brackets;
    else if (c == '[') {
      // Identifier characters, dots and carets continue the expression. Inside brackets anything
      // does, blanks and operators included, because it belongs to an argument or an index.
      if (--brackets < 0) { stop = i; break; }
    } else if (!IsIdentChar((unsigned char)c) && c != '.' && c != '^' && parens <= 0 && brackets <= 0) {
      stop = i;
      break;
    }
  }
  return text.substr(size_t(stop), size_t(Column - stop));
}

std::string TTavikEditor::GetExpressionAt(int X, int Y) const {
  int start = 0, end = 0;
  WordAt(Y, X, &start, &end);
  // The word's end is exclusive, so end - 1 is its last character; the expression thus takes in
  // the whole word even when X points at its start.
  return GetExpression(end - 1, Y);
}

// A byte offset from 0. With IgnoreWhiteSpace it steps back over blanks, tabs and line breaks: in
// "ab" followed by two blanks, offset 4 becomes 2, right behind the b.
int TTavikEditor::GetCaretPos(bool IgnoreWhiteSpace) const {
  int result = int(SendScintilla(SCI_GETCURRENTPOS));
  if (IgnoreWhiteSpace) {
    const std::string text = Text();
    while (result > 1 && (unsigned char)text[size_t(result) - 1] <= 32) --result;
  }
  return result;
}

// Tells whether the character left of the caret has a style whose description contains one of the
// names, ignoring case. At the start of a line there is no such character, and the answer is
// false.
bool TTavikEditor::IsHighlighterAttribute(const std::vector<std::string>& Names) {
  if (lexer() == nullptr) return false;
  const int column = CaretColumn() - 1;
  if (column < 1) return false;
  const long pos = Offset(CaretLine(), column);
  // Scintilla marks the text unstyled from every change on, so a style
  // before that mark is current; otherwise only the text from the mark to
  // the caret is styled (the lexer resumes from its state at that line's
  // start). Restyling from the top, or even from the caret's line, per key
  // would throw away styling that is still right.
  const long styled = SendScintilla(SCI_GETENDSTYLED);
  if (styled <= pos) SendScintilla(SCI_COLOURISE, (unsigned long)styled, long(pos + 1));
  const int style = int(SendScintilla(SCI_GETSTYLEAT, (unsigned long)pos));
  const std::string name = StringToLower(lexer()->description(style).toStdString());
  if (name.empty()) return false;
  for (const std::string& n : Names)
    if (name.find(StringToLower(n)) != std::string::npos) return true;
  return false;
}

// Compares without case and as a prefix: with the caret in column 4 of "if THENX", the value
// "then" matches. There is no test for a word boundary behind it.
bool TTavikEditor::IsTextAfterCaret(const std::vector<std::string>& Values) const {
  const std::string line = LineText(CaretLine());
  const size_t from = size_t(CaretColumn() - 1);
  for (const std::string& v : Values) {
    // The caret may stand in virtual space behind the end of the line, where substr would throw.
    if (from > line.size()) continue;
    if (StringToLower(line.substr(from, v.size())) == StringToLower(v)) return true;
  }
  return false;
}
