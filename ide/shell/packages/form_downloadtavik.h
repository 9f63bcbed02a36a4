// "Download Tavik": the other builds the build archive lists, by branch, and
// the download of a build's file on a double click. Builds of the running
// commit are tinted.
#pragma once

#include <QTreeWidgetItem>
#include <QWidget>
#include <string>

#include "ide/shell/packages/build_download.h"

class QLabel;
class QStackedWidget;
class QTimer;
class TTavikLabeledCheckButton;
class TTavikTreeView;

class TDownloaderFormNode final : public QTreeWidgetItem {
public:
  std::string Commit, Branch, URL;  // a build has Commit and Branch, a file Commit and URL
};

class TTavikDownloadTavikForm final : public QWidget {
public:
  // RunningCommit: the commit of the build that runs (its nodes are tinted).
  TTavikDownloadTavikForm(QWidget* Parent, std::string RunningCommit);

  // Main thread: fills the tree (or shows the error page) from a list.
  void FillTree(const TDownloadBuildList& List);
  // Shows every branch's builds, or only the current branch's.
  void ShowAllBranches(bool All);
  // Starts the download of a file node's URL; the status label follows it.
  void Download(const TDownloaderFormNode& Node);
  // The selected node's download (a double click, Return); nothing unless
  // a file node is selected.
  void DownloadSelected();
  bool IsTinted(const TDownloaderFormNode& Node) const;

  QStackedWidget* Notebook1;
  QWidget *MainPage, *ErrorPage;
  TTavikLabeledCheckButton* ShowAllBranchesCheck;
  TTavikTreeView* TreeView;
  QLabel* StatusLabel;
  QLabel *Label6, *Label5;  // the releases page and the build archive's page

protected:
  void showEvent(QShowEvent* Event) override;

private:
  std::string FRunningCommit;
  std::string FCurrentBranch;
};
