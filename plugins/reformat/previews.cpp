/*
 * Draws the pictures of the tap modes: the input line at the left, an arrow, and the output at the
 * right. DrawPreview composes one picture and takes the output's drawing function as a parameter,
 * so DrawLines and DrawSegments must share a signature. DrawPreviews fixes the order of the list,
 * and PreviewIndex computes a place in it, so the two must change together.
 */
#include "plugins/reformat/previews.h"

#include <string>

namespace kd {
namespace {

constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr int kPixels = 4;
constexpr int kCellWidth = 12;
constexpr int kCellHeight = 14;
constexpr RECT kInputFrame{4, 4, 64, 66};
// The width of 108 divides evenly by 2, 3 and 4 taps, into segments of 54, 36 and 27.
constexpr RECT kOutputFrame{94, 4, 202, 66};

void DrawPixel(TCanvas& canvas, int pixel, int left, int top) {
  const RECT cell{left, top, left + kCellWidth, top + kCellHeight};
  canvas.Frame(cell);
  canvas.CentredText(cell, std::to_string(pixel + 1));
}

// Each tap on a line of its own. With one tap, that is the line as it came.
void DrawLines(TCanvas& canvas, const RECT& frame, int taps) {
  canvas.Frame(frame);
  for (int tap = 1; tap <= taps; ++tap) {
    const int y = frame.top + tap * kCellHeight;
    canvas.Line({{frame.left, y}, {frame.right, y}});
  }
  for (int pixel = 0; pixel < kPixels; ++pixel) {
    // With 2 taps, the pixel labelled 3 has index 2 and lands in column 2 / 2 = 1 of row 2 % 2 =
    // 0.
    DrawPixel(canvas, pixel, frame.left + pixel / taps * kCellWidth,
              frame.top + pixel % taps * kCellHeight);
  }
}

// The taps side by side on one line.
void DrawSegments(TCanvas& canvas, const RECT& frame, int taps) {
  const int width = (frame.right - frame.left) / taps;
  const int lineBottom = frame.top + kCellHeight;
  const int markBottom = lineBottom + kCellHeight + 4;
  canvas.Frame(frame);
  canvas.Line({{frame.left, lineBottom}, {frame.right, lineBottom}});
  for (int tap = 0; tap < taps; ++tap) {
    const int left = frame.left + tap * width;
    canvas.Line({{left, frame.top}, {left, markBottom}});
    canvas.CentredText({left, lineBottom, left + width, markBottom},
                       taps == 2 ? "width/2" : "1/" + std::to_string(taps));
  }
  for (int pixel = 0; pixel < kPixels; ++pixel) {
    // With 3 taps, index 3 goes to segment 0, second cell: 94 + 0 * 36 + 1 * 12 = 106.
    DrawPixel(canvas, pixel, frame.left + pixel % taps * width + pixel / taps * kCellWidth,
              frame.top);
  }
}

void DrawArrow(TCanvas& canvas) {
  constexpr int kGap = 5;
  constexpr int kHead = 5;
  constexpr POINT kTip{kOutputFrame.left - kGap, kPreviewHeight / 2};
  canvas.Line({{kInputFrame.right + kGap, kTip.y}, kTip});
  canvas.Line({{kTip.x - kHead, kTip.y - kHead}, kTip});
  canvas.Line({{kTip.x - kHead, kTip.y + kHead}, kTip, {kTip.x + 1, kTip.y}});
}

TBitmap DrawPreview(void (*drawOutput)(TCanvas&, const RECT&, int), int taps) {
  TBitmap picture(kPreviewWidth, kPreviewHeight);
  TCanvas canvas(picture, kGreen);
  DrawLines(canvas, kInputFrame, 1);
  DrawArrow(canvas);
  drawOutput(canvas, kOutputFrame, taps);
  return picture;
}

}  // namespace

TImageList DrawPreviews() {
  TImageList pictures;
  pictures.push_back(DrawPreview(DrawLines, 1));
  for (const auto drawOutput : {DrawLines, DrawSegments}) {
    for (int taps = kMinTaps; taps <= kMaxTaps; ++taps) {
      pictures.push_back(DrawPreview(drawOutput, taps));
    }
  }
  return pictures;
}

size_t PreviewIndex(const TImgConvParams& block) {
  constexpr int kPerMode = kMaxTaps - kMinTaps + 1;
  // Two taps line wise give 2 + 0 - 1 = 1, just after the plain copy; three taps on a single line
  // give 3 + 3 - 1 = 5.
  return block.tapTransformation ? TapCount(block) + kPerMode * block.tapMode - 1 : 0;
}

}  // namespace kd
