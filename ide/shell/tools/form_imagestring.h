// Turns a picture (from a file, the clipboard or a dropped file) into the
// line of script source that recreates it from its "IMG:" string form.
#pragma once

#include <QImage>
#include <QWidget>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class TTavikButton;

// The script line for an image's string form S; padded, S is split into
// quoted lines of 65 characters joined with " +".
std::string ImageStringSource(std::string S, bool Pad);

class TTavikImageStringForm : public QWidget {
public:
  explicit TTavikImageStringForm(QWidget* Parent = nullptr);

  // A load error clears the picture.
  void LoadFile(const std::string& FileName);
  void LoadClipboard();
  // Puts the source line on the clipboard and into the output; nothing
  // without a picture.
  void Convert();
  void SetPicture(const QImage& Picture);

  QGroupBox* GroupBox;
  QLabel* ImagePreview;
  TTavikButton *OpenButton, *ClipboardButton, *ToStringButton;
  QCheckBox* PadOutput;
  QImage Picture;

protected:
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

private:
  void UpdatePreview();
};
