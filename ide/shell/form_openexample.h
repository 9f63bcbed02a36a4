// The example window: the example scripts built into the IDE and those of
// installed packages in one tree, a read-only preview of the chosen one, and
// Open, which puts its text into a new untitled script tab.
#pragma once

#include <QTreeWidgetItem>
#include <QWidget>
#include <string>
#include <string_view>
#include <vector>

#include "core/base.h"

class QLabel;
class TTavikButtonPanel;
class TTavikEditor;
class TTavikSplitter;
class TTavikTreeView;

// A built-in example: its resource name ("EXAMPLE_" and the file's name in
// upper case) and its text.
struct TExampleResource {
  std::string_view Name;
  std::string_view Script;
};
// Every built-in example in name order; generated from examples/ide/ when
// the project is configured.
const std::vector<TExampleResource>& ExampleResources();

// The tree caption of a resource name: the part after "EXAMPLE_", with
// "-" and "_" as blanks, each word capitalised ("Form Dragable Panel").
std::string ExampleCaption(std::string_view ResourceName);

class TExampleNode : public QTreeWidgetItem {
public:
  std::string FileName;  // a package's example; empty for a built-in one
  std::string Script;    // a built-in example's text; empty for a package's
};

class TTavikOpenExampleForm : public QWidget {
public:
  static constexpr int PackageImage = 14, ExampleImage = 40;

  explicit TTavikOpenExampleForm(QWidget* Parent = nullptr);

  // Replaces the package's group by one child per file (captioned with the
  // file's name without folder and extension), so a package reported again
  // is listed once.
  void AddPackageExamples(const std::string& Name, const TStringArray& Files);
  // The previewed example into a new untitled tab; nothing when none is shown.
  void OpenExample();
  // Opens the previewed example and closes the window (a double click,
  // Return); nothing while none is previewed.
  void OpenAndClose();

  QWidget* LeftPanel;
  TTavikSplitter* Splitter;
  QLabel* RightPanel;  // its caption shows while no example is previewed
  TTavikTreeView* TreeView;
  TTavikEditor* Editor;  // the preview: read-only, default colours and keys
  TTavikButtonPanel* ButtonPanel;
  QTreeWidgetItem* TavikNode;  // the built-in examples' group

protected:
  void showEvent(QShowEvent* Event) override;

private:
  void AddBuiltInExamples();
  void SelectionChanged();
  // Wide enough for the widest node's text and the tree's scroll bar.
  void SizeLeftPanel();
  void ShowPreview(const std::string& Text);
  bool FShown = false;
};
