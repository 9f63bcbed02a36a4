// "Package - Custom Install": any version of one package, branches
// included, into a folder of the user's choice, flat or not, with an ignore
// list. Installs write into the dialog's own output; every install through
// it leaves automatic updating off.
#pragma once

#include <QDialog>
#include <memory>

#include "ide/shell/packages/package_installer.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class TPackageOutput;

class TTavikPackageInstallForm final : public QDialog {
public:
  TTavikPackageInstallForm(QWidget* Owner, TTavikPackage* Package);
  ~TTavikPackageInstallForm() override;

  void FillVersions();
  void DoVersionChange();
  void DoRefreshVersions();
  void DoInstallButtonClick();
  // Path shown relative to the program folder.
  void SetOptions(const std::string& Path, bool Flat, const TStringArray& IgnoreList);
  // What DoInstallButtonClick would install with.
  TTavikPackageInstallOptions ChosenOptions() const;
  // Closing the dialog while it installs cancels the install.
  void reject() override;

  QStackedWidget* Notebook1;
  QWidget *MainPage, *LoadingPage;
  QLabel* LoadingLabel;
  QComboBox* VersionsList;
  QToolButton* RefreshVersionButton;
  QLineEdit* PathEdit;
  QToolButton* PathBrowseButton;
  QCheckBox* FlatCheckbox;
  class QPlainTextEdit* IgnoreListMemo;
  QPushButton* InstallButton;
  TPackageOutput* Output;

protected:
  void showEvent(QShowEvent* Event) override;

private:
  // The inputs an install reads stay as they were while it runs.
  void SetInstalling(bool Installing);
  void ShowLoading();
  void HideLoading();
  void Append(const std::string& Line);

  TTavikPackage* FPackage;
  std::unique_ptr<TTavikPackageInstaller> FInstaller;
  bool FLoading = false;
  bool FInstalling = false;
};
