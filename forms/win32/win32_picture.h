#pragma once

// The picture boxes' pictures for GDI: a stored bitmap is drawn in place from
// the layout's own bytes, a JPEG is decoded once by the Windows Imaging
// Component. Only Form4's picture is a JPEG, so COM, which the component
// needs, is loaded and initialised when the first JPEG is decoded: the
// program does not import COM and starts without it. This header pulls in no
// Windows header; a device context crosses as an opaque pointer.

#include <cstdint>
#include <memory>
#include <vector>

namespace quastrum::forms {
struct BitmapView;
struct Picture;
}  // namespace quastrum::forms

namespace quastrum::win32 {

// A picture ready to draw: a device-independent bitmap's header and colour
// table, and the rows they describe. A bitmap's rows stay in the stored
// layout, which lasts the whole run; a JPEG's are decoded into the image.
class Image {
 public:
  Image() = default;
  // A copy would point at the rows of the image it was copied from.
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  Image(Image&&) = default;
  Image& operator=(Image&&) = default;

  int width() const { return width_; }
  int height() const { return height_; }

  // Draws the image one image pixel to one device pixel with its top-left
  // corner at the origin of `dc` (an HDC).
  void draw(void* dc) const;

 private:
  friend class Imaging;
  // Describes the bitmap to GDI; its rows must last as long as the image.
  void view(const forms::BitmapView& bitmap);

  std::vector<std::uint32_t> info_;  // a BITMAPINFO, kept in words for its alignment
  const void* bits_ = nullptr;
  std::vector<std::uint32_t> decoded_;  // a JPEG's rows, top-down, 32 bits a pixel
  int width_ = 0;
  int height_ = 0;
};

// Readies pictures for drawing, and owns COM and the imaging component once
// a JPEG has needed them, on the thread that decoded it.
class Imaging {
 public:
  Imaging();
  ~Imaging();
  Imaging(const Imaging&) = delete;
  Imaging& operator=(const Imaging&) = delete;

  // What the reader has checked needs no more checks; only the platform's
  // JPEG decoder can still fail, or COM be unavailable: then false.
  bool prepare(const forms::Picture& picture, Image& image);

 private:
  class Com;
  std::unique_ptr<Com> com_;
};

}  // namespace quastrum::win32
