#include "ide/editor/editor_plugins.h"

#include <QMouseEvent>
#include <algorithm>

#include "core/settings.h"
#include "core/vartype_string.h"
#include "ide/editor/editor.h"
#include "ide/editor/editor_highlighter.h"

namespace {

// A Boolean editor setting; its default where no settings store exists.
template <class Field>
bool EditorSetting(Field Get, bool Default) {
  try {
    return Get(TavikSettings())->AsBoolean();
  } catch (const std::exception&) {
    return Default;
  }
}

}  // namespace

TTavikEditorPlugin::TTavikEditorPlugin(TTavikEditor* Editor) : Editor(Editor) {}

TTavikEditorPlugin::~TTavikEditorPlugin() { Editor->RemoveCommandHook(this); }

// --- block completion ---------------------------------------------------------

TTavikEditorPlugin_BlockCompletion::TTavikEditorPlugin_BlockCompletion(TTavikEditor* Editor)
    : TTavikEditorPlugin(Editor) {
  Editor->AddCommandHook(this, [this](bool After, bool& Handled, int& Command, std::string& Char) {
    if (!After) Hook(Handled, Command, Char);
  });
}

bool TTavikEditorPlugin_BlockCompletion::BeginIsClosed() const {
  const int line = Editor->CaretLine(), column = Editor->CaretColumn();
  if (Editor->LineCount() < 1 || line < 1 || line > Editor->LineCount() || column < 1) return false;
  int start = 0;
  Editor->WordAt(line, column, &start);
  const std::vector<TFoldNode> nodes = ScanFoldNodes(Editor->Text());
  auto begin = std::find_if(nodes.begin(), nodes.end(),
                            [&](const TFoldNode& n) { return n.Line == line && n.Column == start && n.Open; });
  if (begin == nodes.end()) return false;
  // The first node back at the begin's level ends its block.
  for (auto n = begin + 1; n != nodes.end(); ++n)
    if (n->Level <= begin->Level) return !n->Open && n->Column == begin->Column;
  return false;
}

void TTavikEditorPlugin_BlockCompletion::Hook(bool& Handled, int Command, const std::string& Char) {
  if (Editor->isReadOnly() || Editor->HasSelection()) return;
  if (Command == ecLineBreak) {
    if (!EditorSetting([](TTavikSettings& s) { return s.Editor.AutomaticallyCompleteBegin; }, true)) return;
    if (Editor->IsHighlighterAttribute({"String", "Comment"})) return;
    if (Editor->IsTextAfterCaret({"BEGIN"})) return;
    if (StringToUpper(Editor->WordAtCaret()) != "BEGIN") return;
    if (BeginIsClosed()) return;
    const int x = Editor->CaretColumn(), y = Editor->CaretLine();
    const std::string text = "\n" + std::string(size_t(std::max(0, x - 4)), ' ') + "\n" +
                             std::string(size_t(std::max(0, x - 6)), ' ') + "end;";
    TUndoBlock undo(Editor);
    Editor->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, (unsigned long)Editor->Offset(y, x), text.c_str());
    Editor->SetCaret(y + 1, std::max(1, x - 3));
    Handled = true;
  } else if (Command == ecChar && (Char == "(" || Char == "[")) {
    if (Editor->IsHighlighterAttribute({"String", "Comment"})) return;
    const bool paren = Char == "(";
    if (paren ? !EditorSetting([](TTavikSettings& s) { return s.Editor.AutomaticallyCompleteParentheses; }, false)
              : !EditorSetting([](TTavikSettings& s) { return s.Editor.AutomaticallyCompleteIndex; }, false))
      return;
    if (Editor->IsTextAfterCaret(paren ? std::vector<std::string>{"(", ")"} : std::vector<std::string>{"[", "]"})) return;
    // The closer goes in first; the typed opener then lands in front of it.
    const long pos = Editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    TUndoBlock undo(Editor);
    Editor->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, (unsigned long)pos, paren ? ")" : "]");
    Editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, (unsigned long)pos);
  }
}

// --- comment block ------------------------------------------------------------

TTavikEditorPlugin_CommentBlock::TTavikEditorPlugin_CommentBlock(TTavikEditor* Editor) : TTavikEditorPlugin(Editor) {
  Editor->AddCommandHook(this, [this](bool After, bool& Handled, int& Command, std::string&) {
    if (After && Command == ecCommentSelection) {
      Handled = true;
      Toggle();
    }
  });
}

void TTavikEditorPlugin_CommentBlock::Toggle() {
  TTavikEditor* e = Editor;
  if (e->isReadOnly()) return;
  using B = QsciScintillaBase;
  const int mode = int(e->SendScintilla(B::SCI_GETSELECTIONMODE));
  const bool selected = e->HasSelection();
  int caretLine, caretColumn, anchorLine, anchorColumn;
  e->OffsetToLineColumn(int(e->SendScintilla(B::SCI_GETCURRENTPOS)), caretLine, caretColumn);
  e->OffsetToLineColumn(int(e->SendScintilla(B::SCI_GETANCHOR)), anchorLine, anchorColumn);
  int l1, c1, l2, c2;
  e->SelectionBounds(l1, c1, l2, c2);
  if (!selected) l1 = l2 = caretLine;
  else if (l2 > l1 && c2 == 1 && mode != B::SC_SEL_LINES) --l2;

  // The column "//" goes in per line.
  std::vector<int> columns(size_t(l2 - l1 + 1), 1);
  if (mode == B::SC_SEL_RECTANGLE && selected) {
    const int left = std::min(caretColumn, anchorColumn);
    std::fill(columns.begin(), columns.end(), std::max(1, left));
    const int count = int(e->SendScintilla(B::SCI_GETSELECTIONS));
    for (int n = 0; n < count; ++n) {
      int line, column;
      e->OffsetToLineColumn(int(e->SendScintilla(B::SCI_GETSELECTIONNSTART, (unsigned long)n)), line, column);
      if (line >= l1 && line <= l2) columns[size_t(line - l1)] = column;
    }
  } else if (mode != B::SC_SEL_LINES || !selected) {
    int smallest = 0;
    for (int line = l1; line <= l2; ++line) {
      const std::string text = e->LineText(line);
      const size_t first = text.find_first_not_of(" \t");
      if (first != std::string::npos && (smallest == 0 || int(first) + 1 < smallest)) smallest = int(first) + 1;
    }
    std::fill(columns.begin(), columns.end(), std::max(1, smallest));
  }

  // Where each line's "//" is, or -1 when the line is not commented.
  std::vector<int> found(columns.size(), -1);
  bool all = true;
  for (int line = l1; line <= l2; ++line) {
    const std::string text = e->LineText(line);
    const int column = columns[size_t(line - l1)];
    size_t at = text.find_first_not_of(" \t", size_t(column - 1));
    if (mode == B::SC_SEL_RECTANGLE && selected && (at == std::string::npos || at + 1 == text.size()))
      at = size_t(std::max(1, int(text.size()) - 1) - 1);
    if (at != std::string::npos && text.compare(at, 2, "//") == 0) found[size_t(line - l1)] = int(at) + 1;
    else all = false;
  }

  {
    TUndoBlock undo(e);
    e->SendScintilla(B::SCI_SETSELECTIONMODE, (unsigned long)B::SC_SEL_STREAM);
    for (int line = l2; line >= l1; --line) {
      const size_t k = size_t(line - l1);
      if (!all) {
        const int column = std::min(columns[k], e->LineLength(line) + 1);
        e->SendScintilla(B::SCI_INSERTTEXT, (unsigned long)e->Offset(line, column), "//");
      } else {
        const long at = e->Offset(line, found[k]);
        e->SendScintilla(B::SCI_DELETERANGE, (unsigned long)at, 2L);
      }
    }
  }

  // Caret and selection keep their place in the text.
  auto moved = [&](int Line, int Column) {
    if (Line < l1 || Line > l2) return Column;
    const size_t k = size_t(Line - l1);
    if (!all) return Column >= columns[k] ? Column + 2 : Column;
    return Column > found[k] ? std::max(found[k], Column - 2) : Column;
  };
  const int newAnchor = e->Offset(anchorLine, moved(anchorLine, anchorColumn));
  const int newCaret = e->Offset(caretLine, moved(caretLine, caretColumn));
  if (mode == B::SC_SEL_RECTANGLE && selected) {
    e->SendScintilla(B::SCI_SETRECTANGULARSELECTIONANCHOR, (unsigned long)newAnchor);
    e->SendScintilla(B::SCI_SETRECTANGULARSELECTIONCARET, (unsigned long)newCaret);
  } else {
    e->SendScintilla(B::SCI_SETSEL, (unsigned long)newAnchor, long(newCaret));
    e->SendScintilla(B::SCI_SETSELECTIONMODE, (unsigned long)mode);
  }
}

// --- multi-caret --------------------------------------------------------------

TTavikEditorPlugin_MultiCaret::TTavikEditorPlugin_MultiCaret(TTavikEditor* Editor) : TTavikEditorPlugin(Editor) {
  Editor->AddCommandHook(this, [this](bool After, bool& Handled, int& Command, std::string& Char) {
    if (!After && Command == ecChar && Char == "\x1b" && CaretCount() > 1) {
      Handled = true;
      this->Editor->RunCommand(ecPluginMultiCaretClearAll);
    } else if (!After && Command == ecPluginMultiCaretClearAll) {
      Handled = true;
      ClearExtraCarets();
    }
  });
  Editor->viewport()->installEventFilter(this);
}

int TTavikEditorPlugin_MultiCaret::CaretCount() const {
  return int(Editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONS));
}

void TTavikEditorPlugin_MultiCaret::ClearExtraCarets() {
  const long caret = Editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
  const long anchor = Editor->SendScintilla(QsciScintillaBase::SCI_GETANCHOR);
  Editor->SendScintilla(QsciScintillaBase::SCI_SETSELECTION, (unsigned long)caret, anchor);
}

void TTavikEditorPlugin_MultiCaret::CaretsAtSelectedLineEnds() {
  int l1, c1, l2, c2;
  Editor->SelectionBounds(l1, c1, l2, c2);
  if (l2 > l1 && c2 == 1) --l2;
  for (int line = l1; line <= l2; ++line) {
    const unsigned long end = (unsigned long)Editor->Offset(line, Editor->LineLength(line) + 1);
    if (line == l1) Editor->SendScintilla(QsciScintillaBase::SCI_SETSELECTION, end, long(end));
    else Editor->SendScintilla(QsciScintillaBase::SCI_ADDSELECTION, end, long(end));
  }
}

bool TTavikEditorPlugin_MultiCaret::eventFilter(QObject*, QEvent* Event) {
  using B = QsciScintillaBase;
  const auto type = Event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) return false;
  auto* mouse = static_cast<QMouseEvent*>(Event);
  const QPoint p = mouse->position().toPoint();
  auto positionAt = [&] {
    return (unsigned long)Editor->SendScintilla(B::SCI_POSITIONFROMPOINT, (unsigned long)p.x(), long(p.y()));
  };
  if (type == QEvent::MouseButtonPress && mouse->button() == Qt::MiddleButton) {
    Editor->setFocus();
    Editor->SendScintilla(B::SCI_SETRECTANGULARSELECTIONANCHOR, positionAt());
    Editor->SendScintilla(B::SCI_SETRECTANGULARSELECTIONCARET, positionAt());
    FColumnSelecting = true;
    return true;
  }
  if (type == QEvent::MouseMove && FColumnSelecting && (mouse->buttons() & Qt::MiddleButton)) {
    Editor->SendScintilla(B::SCI_SETRECTANGULARSELECTIONCARET, positionAt());
    return true;
  }
  if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::MiddleButton && FColumnSelecting) {
    FColumnSelecting = false;
    return true;
  }
  if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton &&
      (mouse->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) == (Qt::ControlModifier | Qt::ShiftModifier)) {
    if (Editor->HasSelection()) {
      CaretsAtSelectedLineEnds();
      return true;
    }
    const unsigned long pos = positionAt();
    const int count = CaretCount();
    for (int n = 0; n < count; ++n) {
      if ((unsigned long)Editor->SendScintilla(B::SCI_GETSELECTIONNCARET, (unsigned long)n) == pos && count > 1) {
        Editor->SendScintilla(B::SCI_DROPSELECTIONN, (unsigned long)n);
        return true;
      }
    }
    Editor->SendScintilla(B::SCI_ADDSELECTION, pos, long(pos));
    return true;
  }
  return false;
}
