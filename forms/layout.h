#pragma once

// The window description that a stored layout yields. It holds no handles and
// no callbacks, and keeps the stored units (twips) and texts (code page 1252
// bytes) exactly as they are in the layout.

#include <array>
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

enum class ControlKind : std::uint8_t {
  PictureBox = 0,
  Label = 1,
  Frame = 3,
  Button = 4,
  Timer = 11,
  Window = 13,
};

enum class ImageFormat { Bitmap, Jpeg };

// An embedded picture: a complete image file, viewed in place inside the
// stored layout. Layouts are constant for the whole run, so the view stays valid.
struct Picture {
  ImageFormat format = ImageFormat::Bitmap;
  std::span<const std::uint8_t> bytes;
};

// One control block: index, name, kind and every property the block carries
// or defaults.
struct ControlDescription {
  std::uint8_t index = 0;
  std::string name;
  ControlKind kind = ControlKind::Label;
  std::optional<std::string> caption;      // 0x01 on buttons and labels
  std::optional<TwipsRect> rect;           // 0x04 on buttons, 0x05 elsewhere
  std::optional<std::uint16_t> tabIndex;   // 0x11 on buttons, 0x12 elsewhere
  bool visible = true;                     // 0x0A on picture boxes; absent means visible
  std::optional<Picture> picture;          // 0x03 on picture boxes
  std::optional<FourBytes> code1A;         // 0x1A on picture boxes, kept as stored
  std::optional<std::uint32_t> interval;   // 0x03 on timers, in milliseconds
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
  std::optional<std::string> caption;      // 0x01
  std::optional<FourBytes> code19;         // kept as stored
  std::optional<FourBytes> code23;         // kept as stored
  std::optional<std::string> linkTopic;    // 0x24
  std::optional<std::uint8_t> code28;      // with 0x32: no control box
  std::optional<std::uint8_t> code32;
  TwipsRect client;                        // 0x35: screen left and top, client width and height
  std::vector<ControlDescription> controls;

  // A window that carries the pair 0x28 and 0x32 has no control box.
  bool hasControlBox() const { return !(code28.has_value() && code32.has_value()); }

  // The control with this name, or nullptr.
  const ControlDescription* findControl(std::string_view controlName) const;
};

}  // namespace quastrum::forms
