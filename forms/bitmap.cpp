/*
 * Creates 32-bit pictures in memory that both GDI and plain code can draw on. TBitmap owns the
 * pixels, and a TCanvas lends it a device context with a pen and font for as long as the canvas
 * lives.
 */
#include "forms/bitmap.h"

#include "forms/exception.h"

namespace kd {

GdiObject<HFONT> CreateFormFont() {
  LOGFONTA font{};
  font.lfHeight = -11;
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  lstrcpyA(font.lfFaceName, "MS Sans Serif");
  return GdiObject<HFONT>(CreateFontIndirectA(&font));
}

TBitmap::TBitmap(int width, int height) : width_(width), height_(height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  // A negative height puts the top line first in memory.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  handle_.reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels_, nullptr, 0));
  if (!handle_) throw Exception("A picture could not be created");
}

std::span<uint32_t> TBitmap::Pixels() {
  // GDI may batch its drawing; without the flush the caller could read pixels that are not drawn
  // yet.
  GdiFlush();
  return {static_cast<uint32_t*>(pixels_), static_cast<size_t>(width_) * height_};
}

TCanvas::TCanvas(const TBitmap& bitmap, COLORREF colour, int penWidth)
    : pen_(CreatePen(PS_SOLID, penWidth, colour)),
      font_(CreateFormFont()),
      context_(CreateCompatibleDC(nullptr)) {
  // A bitmap fits into one device context at a time, so two canvases on the same picture must not
  // overlap in time.
  SelectObject(context_, bitmap.Handle());
  SelectObject(context_, pen_.get());
  SelectObject(context_, font_.get());
  SelectObject(context_, GetStockObject(NULL_BRUSH));
  SetTextColor(context_, colour);
  SetBkMode(context_, TRANSPARENT);
}

// The context goes before the members, because GDI does not delete a pen that is still selected
// into one.
TCanvas::~TCanvas() { DeleteDC(context_); }

void TCanvas::Line(std::initializer_list<POINT> points) {
  Polyline(context_, points.begin(), points.size());
}

void TCanvas::Frame(const RECT& area) {
  Rectangle(context_, area.left, area.top, area.right + 1, area.bottom + 1);
}

void TCanvas::CentredText(RECT area, const std::string& text) {
  // DrawText leaves out the right and bottom edge, while Frame includes them; the extra pixel
  // centres text within the same frame.
  ++area.right;
  ++area.bottom;
  DrawTextA(context_, text.c_str(), -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

}  // namespace kd
