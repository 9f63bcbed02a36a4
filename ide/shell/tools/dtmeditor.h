// The DTM editor: the user clicks points on a captured image to build a DTM
// (the first point is the main one), edits each point's position, colour,
// tolerance and area size, tries the DTM or one point's colour on the image,
// loads a DTM from its string form, moves all points by an offset and
// prints the script line that recreates it.
#pragma once

#include <QTreeWidgetItem>
#include <array>
#include <functional>
#include <string>

#include "geometry/pointarray.h"
#include "ide/imageviewer/toolform.h"
#include "target/finders/dtm.h"

class TTavikLabeledEdit;
class TTavikTreeView;

// "X, Y, $Color, Tolerance to one decimal, AreaSize".
std::string DTMPointCaption(const TDTMPoint& Point);
// A pasted script line yields the string between its first two quotes.
std::string ExtractDTMString(const std::string& Text);
std::string DTMSourceLine(const TDTM& DTM);

class TTavikDTMEditorNew : public TTavikToolForm {
public:
  class TDTMPointNode : public QTreeWidgetItem {
  public:
    TDTMPoint Point;
    void Refresh() { setText(0, QString::fromStdString(DTMPointCaption(Point))); }
  };
  enum EEdit { EDIT_X, EDIT_Y, EDIT_SIZE, EDIT_COLOR, EDIT_TOLERANCE, EDIT_COUNT };

  explicit TTavikDTMEditorNew(TImageGetter GetImage);

  TDTM GetDTM() const;
  void AddPoint(int32_t X, int32_t Y, TColor Color);
  // The first point in list order whose square holds (X, Y).
  TDTMPointNode* PointAt(int32_t X, int32_t Y) const;
  TDTMPointNode* Selected() const;
  int PointCount() const;
  TDTMPointNode* Point(int Index) const;
  void SetMatches(TPointArray DTM, TPointArray Color);

  // Replaces the points with the DTM of Text; a bad string is reported.
  void LoadDTM(const std::string& Text);
  void OffsetPoints(int32_t DX, int32_t DY);
  void PrintDTM();
  void FindDTM();
  void FindColor();
  void DeleteSelected();
  void ClearPoints();

  void DoImgPaint(TTavikImageBox* Sender, TTavikImageBoxCanvas& Canvas, const TRect& R) override;
  void DoImgMouseMove(TTavikImageBox* Sender, Qt::KeyboardModifiers Shift, int32_t X, int32_t Y) override;
  void DoImgMouseDown(TTavikImageBox* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int32_t X,
                      int32_t Y) override;
  void DoImgMouseUp(TTavikImageBox* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int32_t X,
                    int32_t Y) override;

  TTavikTreeView* PointList;
  std::array<TTavikLabeledEdit*, EDIT_COUNT> Edits;
  TDTMPointNode* DraggedPoint = nullptr;
  TPointArray DTMMatches, ColorMatches;
  // Shows a message; a dialog unless replaced.
  std::function<void(const std::string&)> ShowMessage;

private:
  void RefreshEdits();
  void EditChanged(EEdit Which);
  void Changed();
  TColor PixelAt(int32_t X, int32_t Y) const;
  bool FRefreshing = false;
  bool FOverPoint = false;
};
