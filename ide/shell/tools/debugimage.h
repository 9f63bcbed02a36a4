// The debug windows a running script draws into: one image window and one
// matrix window (a heat map whose cells report their values) for all script
// tabs. Pixels are read from the channel on its reader thread straight into
// a spare bitmap, which is then swapped into the window on the main thread;
// repaints are throttled to one per 10 ms.
#pragma once

#include <QImage>
#include <QWidget>
#include <mutex>

#include "geometry/matrix.h"

class QTimer;
class TTavikIPCInputStream;
class TTavikImageBox;

class TTavikDebugImageForm : public QWidget {
public:
  explicit TTavikDebugImageForm(QWidget* Parent = nullptr);
  ~TTavikDebugImageForm() override;

  // On the channel's reader thread: reads one whole message and shows it.
  // The header is checked before anything is allocated; once it passed,
  // every row is read, so the channel stays in step whatever happens.
  virtual void ReceiveImage(TTavikIPCInputStream& Input);
  // The rest on the main thread.
  void CloseWindow();
  void SetMaxSize(int Width, int Height);
  // Grows the window (or its dock site) to show Width x Height, never
  // beyond the maximum and never shrinking it; -1 keeps the size.
  void SetSize(int Width, int Height, bool EnsureVisible);

  TTavikImageBox* ImageBox;
  int MaxWidth = 1500, MaxHeight = 1000;

protected:
  // Swaps the filled spare bitmap in (main thread, while Lock is held by the
  // reader) and applies the message's show flags.
  void ShowSpare(bool Show, bool EnsureVisible);
  // The window, or the dock site it sits in.
  QWidget* Frame();

  QImage FShown, FSpare;
  std::mutex FLock;

private:
  void NeedPaint();
  // In front: the dock site through the layout (placed and centred on its
  // first show), else the window.
  void ShowFrame();
  QTimer* FPaintTimer;
};

class TTavikDebugMatrixForm : public TTavikDebugImageForm {
public:
  explicit TTavikDebugMatrixForm(QWidget* Parent = nullptr);
  void ReceiveImage(TTavikIPCInputStream& Input) override;
  // "Matrix[Y,X] := value" for a cell, empty outside the matrix.
  std::string CellText(int X, int Y) const;

  // The last matrix received, rescaled to 0..1.
  TSingleMatrix Matrix;
};

extern TTavikDebugImageForm* TavikDebugImageForm;
extern TTavikDebugMatrixForm* TavikDebugMatrixForm;
