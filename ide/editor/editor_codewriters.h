// Two plug-ins that write code from what the declaration model knows: a
// documentation comment above the method around the caret (Ctrl+D, from
// the template in `Editor.DocumentationComment`), and an empty method of
// the method type named at the caret (Ctrl+Enter), named "MyEvent" and
// selected for renaming.
#pragma once

#include <functional>
#include <string>

#include "ide/editor/editor_plugins.h"

class TTavikEditorPlugin_DocGenerator : public TTavikEditorPlugin {
public:
  explicit TTavikEditorPlugin_DocGenerator(TTavikEditor* Editor);
  void InsertDocumentation();
  // Shows "Insert documentation error: %s" (caption "Tavik"); replaceable (tests).
  std::function<void(const std::string& Title, const std::string& Message)> Tell;
};

class TTavikCodeComplete : public TTavikEditorPlugin {
public:
  explicit TTavikCodeComplete(TTavikEditor* Editor);
  // Errors pass on to the caller.
  void CompleteCode();
};
