#include "ide/shell/form_settings.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>

#include "core/settings.h"

namespace {

class SettingsDialog : public ::testing::Test {
protected:
  void SetUp() override {
    CreateTavikSettings();
    Dialog = std::make_unique<TTavikSettingsForm>();
  }
  void TearDown() override {
    Dialog.reset();
    FreeTavikSettings();
  }
  std::unique_ptr<TTavikSettingsForm> Dialog;
};

TEST_F(SettingsDialog, FontSizeAtTheMinimumStoresTheDefault) {
  TavikSettings().General.CustomFontSize->SetValue(int64_t(12));
  Dialog->show();
  EXPECT_EQ(Dialog->GeneralFrame->FontSizeTrackBar->value(), 12);
  EXPECT_EQ(Dialog->GeneralFrame->FontSizeLabel->text().toStdString(), "Font Size: 12");
  Dialog->GeneralFrame->FontSizeTrackBar->setValue(7);
  EXPECT_EQ(TavikSettings().General.CustomFontSize->AsInteger(), 0);
  EXPECT_EQ(Dialog->GeneralFrame->FontSizeLabel->text().toStdString(), "Font Size: Default");
  // The image size's default (0) shows as the minimum.
  EXPECT_EQ(Dialog->GeneralFrame->ImageSizeTrackBar->value(), 15);
  EXPECT_EQ(TavikSettings().General.CustomImageSize->AsInteger(), 0);
}

TEST_F(SettingsDialog, CancelKeepsLiveSettingsOnly) {
  Dialog->show();
  Dialog->GeneralFrame->ToolbarSizeTrackBar->setValue(30);
  EXPECT_EQ(Dialog->GeneralFrame->ToolbarSizeCaption->text().toStdString(), "Size: 30");
  Dialog->EditorGeneralFrame->RightMarginEdit->setValue(120);
  Dialog->BackupFrame->BackupIntervalEdit->setValue(9);
  Dialog->reject();
  EXPECT_EQ(TavikSettings().General.ToolbarSize->AsInteger(), 30);
  EXPECT_EQ(TavikSettings().Editor.RightMargin->AsInteger(), 80);
  EXPECT_EQ(TavikSettings().ScriptBackup.Interval->AsInteger(), 3);

  Dialog->show();
  Dialog->EditorGeneralFrame->RightMarginEdit->setValue(120);
  Dialog->BackupFrame->BackupIntervalEdit->setValue(9);
  Dialog->OKButtonClick();
  EXPECT_EQ(TavikSettings().Editor.RightMargin->AsInteger(), 120);
  EXPECT_EQ(TavikSettings().ScriptBackup.Interval->AsInteger(), 9);
}

TEST_F(SettingsDialog, AnUnknownToolbarPositionLeavesTheChoice) {
  TavikSettings().General.ToolbarPosition->SetValue(std::string("Left"));
  Dialog->show();
  EXPECT_EQ(Dialog->GeneralFrame->ToolbarPositionComboBox->currentIndex(), 1);
  Dialog->hide();
  TavikSettings().General.ToolbarPosition->SetValue(std::string("Middle"));
  Dialog->show();
  EXPECT_EQ(Dialog->GeneralFrame->ToolbarPositionComboBox->currentIndex(), 1);
  EXPECT_EQ(TavikSettings().General.ToolbarPosition->AsString(), "Middle");
}

TEST_F(SettingsDialog, ShowPageWinsOverTheFirstPage) {
  std::string shown;
  QTimer::singleShot(100, Dialog.get(), [&] {
    shown = Dialog->CurrentPage();
    Dialog->reject();
  });
  Dialog->ShowPage("Output Box");
  EXPECT_EQ(shown, "Output Box");
  // A plain showing starts on the first page.
  Dialog->show();
  EXPECT_EQ(Dialog->CurrentPage(), "Tavik");
}

}  // namespace
