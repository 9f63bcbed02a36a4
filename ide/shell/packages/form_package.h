// "Tavik Packages": the default packages and the user's own, the selected
// one's details and release history; installs, updates, uninstalls and adds
// repositories. Closing it asks for an update run.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

class QLabel;
class QPushButton;
class QScrollArea;
class QSplitter;
class QStackedWidget;
class TPackageInfoGrid;
class TPackageListBox;
class TPackageOutput;
class TPackageVersionGrid;
class TTavikPackage;
class TTavikPackageInstaller;

class TTavikPackageForm final : public QWidget {
public:
  explicit TTavikPackageForm(QWidget* Parent = nullptr);

  // Blocking while the main loop keeps running; the list is refilled on the
  // main thread afterwards.
  void LoadPackages();
  void ShowPackage();
  // False when the package has no versions or its latest has no options
  // file; the install dialog is then the way.
  bool QuickInstall(TTavikPackage* Package);
  void ButtonAddRepositoryClick();
  // The typed text made a URL and checked; false when rejected.
  bool AddRepository(std::string Text);
  void FirstButtonClick();
  void SecondButtonClick();

  std::function<void()> OnClose;

  QStackedWidget* Notebook1;
  QWidget *MainPage, *LoadingPage;
  QLabel* LoadingLabel;
  TPackageListBox* ListBox;
  QSplitter* Splitter1;
  QStackedWidget* BottomNotebook;
  QScrollArea* PageVersions;
  QWidget* PageInstalling;
  TPackageInfoGrid* InfoGrid;
  TPackageVersionGrid* VersionGrid;
  TPackageOutput* OutputSynEdit;
  QPushButton* InstallingButton;
  QPushButton* ButtonRefresh;
  QPushButton* ButtonAddRepository;

protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

private:
  void ShowInstallDialog(TTavikPackage* Package);
  void SetLoading(bool Loading);
  void SetInstalling(bool Installing);
  bool FLoading = false;
  TTavikPackageInstaller* FInstaller = nullptr;  // the quick install under way
  TTavikPackage* FDialogPackage = nullptr;       // the install dialog's, while it is open
};
