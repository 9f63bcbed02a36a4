// The image box's paint of a full-HD background at 25, 100 and 400 %,
// against the least any viewer must do: a plain copy of the visible rows.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstring>

#include "ide/controls/component_theme.h"
#include "ide/imageviewer/component_imagebox.h"

namespace {

constexpr int ImageWidth = 1920, ImageHeight = 1080;
constexpr int ViewWidth = 1280, ViewHeight = 720;

std::unique_ptr<TTavikImage> Background() {
  auto image = std::make_unique<TTavikImage>(ImageWidth, ImageHeight);
  for (int i = 0; i < ImageWidth * ImageHeight; ++i) image->Data()[i] = {uint8_t(i), uint8_t(i >> 8), uint8_t(i >> 16), 255};
  return image;
}

void BM_ImageBoxPaint(benchmark::State& state) {
  TTavikImageBox box;
  box.resize(ViewWidth, ViewHeight);
  box.show();
  QApplication::processEvents();
  box.SetImage(Background().release(), true);
  box.SetZoom(int32_t(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(box.ScrollBox()->Render());
}
BENCHMARK(BM_ImageBoxPaint)->Arg(25)->Arg(100)->Arg(400);

// The view's visible rows, copied row by row into a display of its size.
void BM_PlainVisibleRowCopy(benchmark::State& state) {
  const QImage source(ImageWidth, ImageHeight, QImage::Format_RGB32);
  QImage dest(ViewWidth, ViewHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    for (int y = 0; y < ViewHeight; ++y) std::memcpy(dest.scanLine(y), source.constScanLine(y), size_t(ViewWidth) * 4);
    benchmark::DoNotOptimize(dest.bits());
  }
}
BENCHMARK(BM_PlainVisibleRowCopy);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TavikComponentTheme = new TTavikComponentTheme();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  delete TavikComponentTheme;
  return 0;
}
