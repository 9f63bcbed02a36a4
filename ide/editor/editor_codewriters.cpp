#include "ide/editor/editor_codewriters.h"

#include <algorithm>

#include "core/base.h"
#include "core/settings.h"
#include "ide/controls/dialog.h"
#include "ide/editor/codeinsight/codeinsight.h"
#include "ide/editor/codeinsight/codeparser.h"
#include "ide/editor/editor.h"

using namespace codeinsight;

namespace {
using B = QsciScintillaBase;

std::string DocumentationTemplate() {
  try {
    return TavikSettings().Editor.DocumentationComment->AsString();
  } catch (const std::exception&) {
    return "(*\n%s\n%s\n```\n%s\n```\n*)\n";  // the setting's default
  }
}
}  // namespace

TTavikEditorPlugin_DocGenerator::TTavikEditorPlugin_DocGenerator(TTavikEditor* Editor) : TTavikEditorPlugin(Editor) {
  Tell = [](const std::string& Title, const std::string& Message) { TavikMessageDlg(Title, Message); };
  Editor->AddCommandHook(this, [this](bool After, bool& Handled, int& Command, std::string&) {
    if (After && Command == ecDocumentation) {
      Handled = true;
      InsertDocumentation();
    }
  });
}

void TTavikEditorPlugin_DocGenerator::InsertDocumentation() {
  if (Editor->isReadOnly()) return;
  try {
    TCodeParser parser;
    parser.SetScript(Editor->Text(), "");
    parser.Run();
    // The selection start as the model counts (from 1), less one.
    const int position = int(Editor->SendScintilla(B::SCI_GETSELECTIONSTART));
    TDeclaration* declaration = parser.Items().ItemAtPosition(position);
    if (declaration == nullptr) return;
    auto* method = dynamic_cast<TDeclaration_Method*>(declaration);
    if (method == nullptr) method = declaration->GetOwnerByClass<TDeclaration_Method>();
    if (method == nullptr) return;
    const std::string name = method->FullName();
    const std::string text = Format(DocumentationTemplate(), name, std::string(name.size(), '-'), method->Header());
    // The model counts positions from 1. The comment goes in front of the
    // declaration; the caret stays at its start.
    const unsigned long at = (unsigned long)std::max(0, method->StartPos - 1);
    Editor->SendScintilla(B::SCI_GOTOPOS, at);
    Editor->SendScintilla(B::SCI_INSERTTEXT, at, text.c_str());
  } catch (const std::exception& e) {
    if (Tell) Tell("Tavik", Format("Insert documentation error: %s", std::string(e.what())));
  }
}

TTavikCodeComplete::TTavikCodeComplete(TTavikEditor* Editor) : TTavikEditorPlugin(Editor) {
  Editor->AddCommandHook(this, [this](bool After, bool& Handled, int& Command, std::string&) {
    if (After && Command == ecCodeComplete) {
      Handled = true;
      CompleteCode();
    }
  });
}

void TTavikCodeComplete::CompleteCode() {
  if (Editor->isReadOnly()) return;
  TCodeinsight insight;
  insight.SetScript(Editor->Text(), Editor->GetFileName(), -1);
  insight.Run();
  int start = 0, end = 0;
  const int line = Editor->CaretLine();
  const std::string name = Editor->WordAt(line, Editor->CaretColumn(), &start, &end);
  if (name.empty()) return;
  const TDeclarationArray found = insight.GetSymbols(name);
  if (found.empty()) return;
  auto* method = dynamic_cast<TDeclaration_Method*>(found[0]);
  if (method == nullptr) method = found[0]->Items.GetFirstByClass<TDeclaration_Method>(false, true);
  if (method == nullptr) return;
  std::string stub = method->Header() + ";\nbegin\n\nend;\n";
  const size_t space = stub.find(' ');
  const size_t at = space == std::string::npos ? stub.size() : space + 1;
  stub.insert(at, "MyEvent");
  const long from = Editor->Offset(line, start), to = Editor->Offset(line, end);
  Editor->SendScintilla(B::SCI_BEGINUNDOACTION);
  Editor->SendScintilla(B::SCI_SETTARGETSTART, (unsigned long)from);
  Editor->SendScintilla(B::SCI_SETTARGETEND, (unsigned long)to);
  Editor->SendScintilla(B::SCI_REPLACETARGET, (unsigned long)stub.size(), stub.c_str());
  Editor->SendScintilla(B::SCI_ENDUNDOACTION);
  Editor->SendScintilla(B::SCI_SETSEL, (unsigned long)(from + long(at)), from + long(at) + 7);
}
