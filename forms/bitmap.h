// Pictures that are drawn in code, and the owner of GDI objects.
#pragma once

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace kd {

struct GdiDeleter {
  void operator()(HGDIOBJ object) const { DeleteObject(object); }
};

template <typename Handle>
using GdiObject = std::unique_ptr<std::remove_pointer_t<Handle>, GdiDeleter>;

// "MS Sans Serif" at height -11, the font of every form.
GdiObject<HFONT> CreateFormFont();

// 32 bits per pixel, top line first, black when new.
class TBitmap {
 public:
  TBitmap(int width, int height);

  HBITMAP Handle() const { return handle_.get(); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Each is 0xAARRGGBB; drawing leaves AA at 0.
  std::span<uint32_t> Pixels();

 private:
  int width_;
  int height_;
  void* pixels_ = nullptr;
  GdiObject<HBITMAP> handle_;
};

using TImageList = std::vector<TBitmap>;

// Draws on a bitmap, in one colour and the forms' font.
class TCanvas {
 public:
  explicit TCanvas(const TBitmap& bitmap, COLORREF colour = 0, int penWidth = 1);
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  HDC Handle() const { return context_; }
  void Line(std::initializer_list<POINT> points);
  // Includes the right and the bottom edge, so that neighbouring frames share a line.
  void Frame(const RECT& area);
  void CentredText(RECT area, const std::string& text);

 private:
  GdiObject<HPEN> pen_;
  GdiObject<HFONT> font_;
  HDC context_;
};

}  // namespace kd
