// The auto colour aid: the user collects sample colours by clicking an
// image, and the window shows the one colour search (colour, tolerance and
// channel weights in a colour space) that accepts all of them, previews it
// on the image as matched points or as a heat map, copies it as script text
// and keeps named colour sets in "aca.ini" in the data folder.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "geometry/matrix.h"
#include "geometry/pointarray.h"
#include "ide/imageviewer/toolform.h"
#include "image/colormath_distance.h"

class TTavikButton;
class TTavikLabeledEdit;
class TTavikLabeledToggleButtonGroup;
class TTavikTreeView;

// Every number in Text (decimal or "$" hexadecimal, with an optional "-")
// that lies in 0..$FFFFFFFF, as colours in their order.
TColorArray ParseColorText(std::string_view Text);
// The colour-set file's value: each colour's text followed by a comma.
std::string ColorSetText(const TColorArray& Colors);
// "Found 1,234 matches".
std::string FoundMatchesText(size_t Count);
// The script literal of a colour search: [$C, Tol, EColorSpace.X, [M0, M1, M2]].
std::string ColorToleranceLiteral(const std::string& Color, const std::string& Tolerance, EColorSpace Space,
                                  const std::array<std::string, 3>& Multipliers);

// Named colour sets in one INI file: a section per set, its key "Colors".
class TAcaColorSets {
public:
  explicit TAcaColorSets(std::string FileName);
  // In the file's order; none when the file is missing.
  TStringArray Names() const;
  // Empty for a missing set.
  TColorArray Load(const std::string& Name) const;
  // Replaces a set of the same name.
  void Save(const std::string& Name, const TColorArray& Colors) const;
  void Delete(const std::string& Name) const;

private:
  std::string FFileName;
};

class TTavikACA : public TTavikToolForm {
public:
  // Puts the script's image into the box (which copies it).
  using TScriptSupplier = std::function<void(TTavikImageBox&)>;

  explicit TTavikACA(TImageGetter IDESupplier);
  explicit TTavikACA(TScriptSupplier Supplier);

  // Colours appear once in the list, in the order they came.
  TColorArray GetColors() const;
  void SetColors(const TColorArray& Colors);
  void AddColor(TColor Color);
  // Read back from the edits, which the user may have changed.
  TColorTolerance GetBestColor() const;
  EColorSpace ColorSpace() const;
  // The box takes the image over.
  void SetImage(TTavikImage* Image);
  void CalculateBestColor();

  void CopyBestColor();
  void AddFromClipboard();
  void SaveColors(const std::string& Name);
  void LoadColors(const std::string& Name);
  void DeleteColors(const std::string& Name);
  // A new image of 2R x 2R holding a colour wheel of radius R.
  void LoadHSLCircle(int32_t Radius);

  TScriptSupplier ScriptSupplier;
  TTavikTreeView* ColorList;
  TTavikLabeledToggleButtonGroup* ColorSpaceGroup;
  // Best Color, Best Tolerance, Best Multiplier[0..2].
  std::array<TTavikLabeledEdit*, 5> Edits;
  TTavikButton* FindColorButton;
  TTavikButton* ClearImageButton;
  TTavikButton* MatchColorButton;
  TTavikButton* UpdateImageButton;
  QMenu* ColorsMenu;
  // The colour list's own popup menu.
  QMenu* ColorListMenu;
  // The last search's result; at most one is non-empty.
  TPointArray Points;
  TSingleMatrix MatchMatrix;

  void FormKeyDown(int& Key, Qt::KeyboardModifiers Shift) override;
  void DoImgPaint(TTavikImageBox* Sender, TTavikImageBoxCanvas& Canvas, const TRect& R) override;
  void DoImgMouseDown(TTavikImageBox* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int32_t X,
                      int32_t Y) override;
  void DoImageUpdated() override;

private:
  // Each change of the list's nodes, once per list update.
  void ListChanged();
  void FindColorClick();
  void MatchColorClick();
  void ClearImageClick();
  // Repeats the kind of search whose result is shown.
  void RepeatSearch();
  void Repaint();
  void AddColors(const TColorArray& Colors);
  void FillSetMenu(QMenu* Menu, void (TTavikACA::*Choose)(const std::string&));
  void AskAndSaveColors();
  TAcaColorSets ColorSets() const;
};
