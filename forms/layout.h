#pragma once

// The window description that a stored layout yields. It holds no handles and
// no callbacks, and keeps the stored units (twips) and texts (code page 1252
// bytes) exactly as they are in the layout.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quastrum::forms {

// A GUID in its 16-byte stored form (32-bit field, two 16-bit fields, eight bytes).
using Guid = std::array<std::uint8_t, 16>;

// Four stored bytes kept as they are (codes whose meaning nothing relies on).
using FourBytes = std::array<std::uint8_t, 4>;

// Left, top, width and height, in twips.
struct TwipsRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const TwipsRect&, const TwipsRect&) = default;
};

inline constexpr int kTwipsPerPixel = 15;

// Left, top, width and height, in pixels at 96 dots per inch.
struct PixelRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The one rule by which twips become pixels, on every backend: the nearest
// whole pixel, halves up. Stored values are never negative (the reader
// guarantees it), and the argument is wide enough to hold an edge, a stored
// position plus a stored size.
constexpr std::int32_t twipsToPixels(std::int64_t twips) {
  return static_cast<std::int32_t>((twips + kTwipsPerPixel / 2) / kTwipsPerPixel);
}

// A rectangle's edges, not its sizes, go to the nearest pixel, so that every
// edge lies within half a pixel of its stored place and controls that meet
// in twips meet in pixels.
constexpr PixelRect toPixels(const TwipsRect& rect) {
  const std::int32_t left = twipsToPixels(rect.left);
  const std::int32_t top = twipsToPixels(rect.top);
  return {left, top, twipsToPixels(std::int64_t{rect.left} + rect.width) - left,
          twipsToPixels(std::int64_t{rect.top} + rect.height) - top};
}

enum class ControlKind : std::uint8_t {
  PictureBox = 0,
  Label = 1,
  Frame = 3,
  Button = 4,
  Timer = 11,
  Window = 13,
};

enum class ImageFormat { Bitmap, Jpeg };

// What drawing a bitmap needs of its file, as the reader found and checked
// it: an uncompressed bitmap of 1, 4, 8, 24 or 32 bits per pixel whose
// palette and rows all lie inside the file.
struct BitmapView {
  std::int32_t width = 0;   // pixels, more than 0
  std::int32_t height = 0;  // pixels, more than 0, whichever way the rows run
  bool bottomUp = true;     // the bottom row is stored first
  std::uint16_t bitsPerPixel = 0;
  std::span<const std::uint8_t> palette;  // the colour table, four bytes a colour (blue, green, red, zero)
  std::span<const std::uint8_t> rows;     // `height` rows of `rowLength` bytes, in stored order
  std::size_t rowLength = 0;              // bytes per stored row, a multiple of 4
};

// An embedded picture: a complete image file, viewed in place inside the
// stored layout. Layouts are constant for the whole run, so the views stay valid.
struct Picture {
  ImageFormat format = ImageFormat::Bitmap;
  std::span<const std::uint8_t> bytes;  // the whole file
  std::optional<BitmapView> bitmap;     // present for every bitmap the reader yields, never for a JPEG
};

// One control block: index, name, kind and every property the block carries
// or defaults. The reader refuses a button, label, frame or picture box
// without its rectangle and tab index, and a picture box without its
// picture, so those are present on every control of those kinds; they are
// optional here only because a timer has none of them.
struct ControlDescription {
  std::uint8_t index = 0;
  std::string name;
  ControlKind kind = ControlKind::Label;
  std::optional<std::string> caption;      // 0x01 on buttons and labels; absent means no caption
  std::optional<TwipsRect> rect;           // 0x04 on buttons, 0x05 elsewhere; none on a timer
  std::optional<std::uint16_t> tabIndex;   // 0x11 on buttons, 0x12 elsewhere; none on a timer
  bool visible = true;                     // 0x0A on picture boxes; absent means visible
  std::optional<Picture> picture;          // 0x03 on picture boxes, on every one
  std::optional<FourBytes> code1A;         // 0x1A on picture boxes, kept as stored
  std::optional<std::uint32_t> interval;   // 0x03 on timers, in milliseconds; absent means no ticks
  std::optional<std::int32_t> code07;      // 0x07 on timers, kept as stored
  std::optional<std::int32_t> code08;      // 0x08 on timers, kept as stored
};

// The window's own block and the header identifiers, then its controls in
// stored order, which is the stacking order, topmost first.
struct WindowDescription {
  Guid classId{};
  Guid interfaceId{};
  Guid kindId{};
  std::string name;
  std::optional<std::string> caption;      // 0x01; absent means an empty title
  std::optional<FourBytes> code19;         // kept as stored
  std::optional<FourBytes> code23;         // kept as stored
  std::optional<std::string> linkTopic;    // 0x24
  std::optional<std::uint8_t> code28;      // with 0x32: no control box
  std::optional<std::uint8_t> code32;
  TwipsRect client;                        // 0x35, on every window: screen left and top, client width and height
  std::vector<ControlDescription> controls;

  // A window that carries the pair 0x28 and 0x32 has no control box.
  bool hasControlBox() const { return !(code28.has_value() && code32.has_value()); }

  // The control with this name, or nullptr.
  const ControlDescription* findControl(std::string_view controlName) const;
};

}  // namespace quastrum::forms
