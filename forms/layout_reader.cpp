#include "forms/layout_reader.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

namespace quastrum::forms {

std::string LayoutError::message() const {
  return "stored layout: " + rule + " at offset " + std::to_string(offset);
}

namespace {

constexpr std::array<std::uint8_t, 4> kMagic = {0xFF, 0xCC, 0x31, 0x00};
constexpr std::array<std::uint8_t, 4> kPictureTag = {0x6C, 0x74, 0x00, 0x00};
constexpr std::size_t kReservedOffset = 53;
constexpr std::size_t kReservedSize = 36;
constexpr std::size_t kBodySizeOffset = 89;
constexpr std::size_t kHeaderSize = 89;
// Size, index, name length, the zero byte, kind and end byte of a block with an empty name.
constexpr std::uint32_t kSmallestBlock = 10;
constexpr std::size_t kPictureWrapperSize = 8;
constexpr std::size_t kBitmapFileHeaderSize = 14;

constexpr std::uint8_t kEndByte = 0xFF;
constexpr std::uint8_t kMarkChildren = 0x01;
constexpr std::uint8_t kMarkEndChildren = 0x02;
constexpr std::uint8_t kMarkSibling = 0x03;
constexpr std::uint8_t kMarkEnd = 0x04;

enum class ValueType { Byte, U16, U32, FourBytes, Text, Rect16, Rect32, Picture };

struct PropertyCode {
  ControlKind kind;
  std::uint8_t code;
  ValueType type;
};

// Every code a stored layout may carry, by kind. The value type is all the
// reader needs to step over a value: entries carry no length of their own.
constexpr PropertyCode kPropertyCodes[] = {
    {ControlKind::Window, 0x01, ValueType::Text},       // caption
    {ControlKind::Window, 0x19, ValueType::FourBytes},
    {ControlKind::Window, 0x23, ValueType::FourBytes},
    {ControlKind::Window, 0x24, ValueType::Text},       // link topic
    {ControlKind::Window, 0x28, ValueType::Byte},
    {ControlKind::Window, 0x32, ValueType::Byte},
    {ControlKind::Window, 0x35, ValueType::Rect32},     // client rectangle
    {ControlKind::Button, 0x01, ValueType::Text},       // caption
    {ControlKind::Button, 0x04, ValueType::Rect16},     // position and size
    {ControlKind::Button, 0x11, ValueType::U16},        // tab index
    {ControlKind::Label, 0x01, ValueType::Text},
    {ControlKind::Label, 0x05, ValueType::Rect16},
    {ControlKind::Label, 0x12, ValueType::U16},
    {ControlKind::Frame, 0x05, ValueType::Rect16},
    {ControlKind::Frame, 0x12, ValueType::U16},
    {ControlKind::PictureBox, 0x03, ValueType::Picture},
    {ControlKind::PictureBox, 0x05, ValueType::Rect16},
    {ControlKind::PictureBox, 0x0A, ValueType::Byte},   // visible flag, stored only as 0
    {ControlKind::PictureBox, 0x12, ValueType::U16},
    {ControlKind::PictureBox, 0x1A, ValueType::FourBytes},
    {ControlKind::Timer, 0x03, ValueType::U32},         // interval
    {ControlKind::Timer, 0x07, ValueType::U32},
    {ControlKind::Timer, 0x08, ValueType::U32},
};

std::optional<ValueType> valueTypeOf(ControlKind kind, std::uint8_t code) {
  for (const PropertyCode& entry : kPropertyCodes) {
    if (entry.kind == kind && entry.code == code) return entry.type;
  }
  return std::nullopt;
}

std::optional<ControlKind> controlKindOf(std::uint8_t byte) {
  switch (byte) {
    case 0: return ControlKind::PictureBox;
    case 1: return ControlKind::Label;
    case 3: return ControlKind::Frame;
    case 4: return ControlKind::Button;
    case 11: return ControlKind::Timer;
    default: return std::nullopt;
  }
}

const char* kindName(ControlKind kind) {
  switch (kind) {
    case ControlKind::PictureBox: return "picture box";
    case ControlKind::Label: return "label";
    case ControlKind::Frame: return "frame";
    case ControlKind::Button: return "button";
    case ControlKind::Timer: return "timer";
    case ControlKind::Window: return "window";
  }
  return "?";
}

std::string hexByte(std::uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(byte));
  return text;
}

std::string codeName(std::uint8_t code) { return "code 0x" + hexByte(code); }

bool isLetterOrDigit(std::uint8_t byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

// C0 controls, DEL, and the five bytes that code page 1252 leaves undefined
// (they decode to C1 controls). No stored text may hold any of them.
bool isControlByte(std::uint8_t byte) {
  return byte < 0x20 || byte == 0x7F || byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 ||
         byte == 0x9D;
}

std::uint16_t littleEndian16(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

std::uint32_t littleEndian32(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
         (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

// A bounded little-endian cursor. Offsets are those of the whole layout; the
// cursor ends at its limit (the layout's end or a block's end) and refuses
// every read that would pass it.
class Cursor {
 public:
  Cursor(std::span<const std::uint8_t> layout, std::size_t start, std::size_t limit, const char* limitName)
      : bytes_(layout.first(limit)), position_(start), limitName_(limitName) {}

  std::size_t offset() const { return position_; }
  std::size_t remaining() const { return bytes_.size() - position_; }
  const char* limitName() const { return limitName_; }

  std::optional<std::uint8_t> peekU8() const {
    if (remaining() < 1) return std::nullopt;
    return bytes_[position_];
  }
  bool readBytes(std::size_t count, std::span<const std::uint8_t>& out) {
    if (remaining() < count) return false;
    out = bytes_.subspan(position_, count);
    position_ += count;
    return true;
  }
  bool readU8(std::uint8_t& out) {
    std::span<const std::uint8_t> bytes;
    if (!readBytes(1, bytes)) return false;
    out = bytes[0];
    return true;
  }
  bool readU16(std::uint16_t& out) {
    std::span<const std::uint8_t> bytes;
    if (!readBytes(2, bytes)) return false;
    out = littleEndian16(bytes);
    return true;
  }
  bool readU32(std::uint32_t& out) {
    std::span<const std::uint8_t> bytes;
    if (!readBytes(4, bytes)) return false;
    out = littleEndian32(bytes);
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_;
  const char* limitName_;
};

// One value of any type; only the member that the type fills is meaningful.
struct Value {
  std::uint32_t number = 0;
  FourBytes four{};
  std::string text;
  TwipsRect rect;
  Picture picture;
};

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> layout) : layout_(layout) {}

  LayoutResult read() {
    if (!readHeader() || !readBody()) return std::move(*error_);
    return std::move(window_);
  }

 private:
  bool fail(std::string rule, std::size_t offset) {
    error_ = LayoutError{where_ + std::move(rule), offset};
    return false;
  }
  bool pastLimit(const Cursor& cursor, std::string_view what) {
    return fail(std::string(what) + " runs past the end of the " + cursor.limitName(), cursor.offset());
  }
  bool take(Cursor& cursor, std::uint8_t& out, std::string_view what) {
    return cursor.readU8(out) || pastLimit(cursor, what);
  }
  bool take(Cursor& cursor, std::uint16_t& out, std::string_view what) {
    return cursor.readU16(out) || pastLimit(cursor, what);
  }
  bool take(Cursor& cursor, std::uint32_t& out, std::string_view what) {
    return cursor.readU32(out) || pastLimit(cursor, what);
  }
  bool take(Cursor& cursor, std::size_t count, std::span<const std::uint8_t>& out, std::string_view what) {
    return cursor.readBytes(count, out) || pastLimit(cursor, what);
  }
  bool takeGuid(Cursor& cursor, Guid& out, std::string_view what) {
    std::span<const std::uint8_t> bytes;
    if (!take(cursor, out.size(), bytes, what)) return false;
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return true;
  }

  bool readHeader();
  bool readBody();
  bool readMarker(Cursor& cursor, std::uint8_t& marker, std::string_view after);
  bool readBlock(std::size_t start, std::uint8_t expectedIndex, std::size_t& next);
  bool readName(Cursor& cursor, std::string& name);
  bool readKind(Cursor& cursor, bool isWindow, ControlKind& kind);
  bool readProperties(Cursor& cursor, std::size_t blockStart, std::uint32_t blockSize, ControlKind kind);
  bool readValue(Cursor& cursor, ValueType type, std::uint8_t code, Value& value);
  bool readText(Cursor& cursor, std::uint8_t code, std::string& text);
  bool readPicture(Cursor& cursor, Picture& picture);
  bool readClientRect(Cursor& cursor, TwipsRect& rect);
  void store(ControlKind kind, std::uint8_t code, Value&& value);

  std::span<const std::uint8_t> layout_;
  std::optional<LayoutError> error_;
  std::string where_;  // the part being read, as the error message names it
  std::uint8_t controlCount_ = 0;
  bool hasClient_ = false;
  WindowDescription window_;
  ControlDescription* control_ = nullptr;  // the control whose block is being read, or none for the window
};

bool Reader::readHeader() {
  where_ = "header: ";
  Cursor cursor(layout_, 0, layout_.size(), "layout");
  std::span<const std::uint8_t> magic;
  if (!take(cursor, kMagic.size(), magic, "magic")) return false;
  if (!std::equal(magic.begin(), magic.end(), kMagic.begin())) return fail("magic FF CC 31 00 expected", 0);
  if (!take(cursor, controlCount_, "control count")) return false;
  if (!takeGuid(cursor, window_.classId, "window class identifier") ||
      !takeGuid(cursor, window_.interfaceId, "window interface identifier") ||
      !takeGuid(cursor, window_.kindId, "window kind identifier")) {
    return false;
  }
  std::span<const std::uint8_t> reserved;
  if (!take(cursor, kReservedSize, reserved, "reserved field")) return false;
  for (std::size_t i = 0; i < reserved.size(); ++i) {
    if (reserved[i] != 0) return fail("reserved byte " + hexByte(reserved[i]) + " is not zero", kReservedOffset + i);
  }
  std::uint32_t bodySize = 0;
  if (!take(cursor, bodySize, "body size")) return false;
  // Compared without adding, so that no body size can wrap around.
  if (layout_.size() - kHeaderSize != bodySize) {
    return fail("body size " + std::to_string(bodySize) + " does not match the layout's length " +
                    std::to_string(layout_.size()) + " (89 + body size expected)",
                kBodySizeOffset);
  }
  return true;
}

bool Reader::readMarker(Cursor& cursor, std::uint8_t& marker, std::string_view after) {
  where_.clear();
  return take(cursor, marker, "tree marker after " + std::string(after));
}

bool Reader::readBody() {
  std::size_t next = 0;
  if (!readBlock(kBodySizeOffset + 4, 0, next)) return false;

  Cursor markers(layout_, next, layout_.size(), "layout");
  std::uint8_t marker = 0;
  if (!readMarker(markers, marker, "the window's block")) return false;
  if (marker != kMarkChildren) {
    return fail("tree marker 01 expected after the window's block, found " + hexByte(marker), next);
  }
  for (std::uint8_t index = 1;; ++index) {
    if (index > controlCount_ || index == 0) {
      return fail("control block " + std::to_string(index == 0 ? 256 : index) + " exceeds the control count " +
                      std::to_string(controlCount_),
                  markers.offset());
    }
    if (!readBlock(markers.offset(), index, next)) return false;
    markers = Cursor(layout_, next, layout_.size(), "layout");
    const std::string after = "block " + std::to_string(index);
    if (!readMarker(markers, marker, after)) return false;
    if (marker == kMarkSibling) continue;
    if (marker != kMarkEndChildren) {
      return fail("tree marker 03 or 02 expected after " + after + ", found " + hexByte(marker), next);
    }
    if (index != controlCount_) {
      return fail("the list of controls ends after " + std::to_string(index) + " blocks but the control count is " +
                      std::to_string(controlCount_),
                  next);
    }
    break;
  }
  const std::size_t endMarkerOffset = markers.offset();
  if (!readMarker(markers, marker, "02")) return false;
  if (marker != kMarkEnd) return fail("tree marker 04 expected after 02, found " + hexByte(marker), endMarkerOffset);
  if (markers.remaining() != 0) {
    const std::size_t extra = markers.remaining();
    return fail(std::to_string(extra) + (extra == 1 ? " byte follows" : " bytes follow") +
                    " the end marker 04, which must be the last",
                markers.offset());
  }
  return true;
}

bool Reader::readBlock(std::size_t start, std::uint8_t expectedIndex, std::size_t& next) {
  const bool isWindow = expectedIndex == 0;
  where_ = "block " + std::to_string(expectedIndex) + ": ";
  Cursor head(layout_, start, layout_.size(), "layout");
  std::uint32_t size = 0;
  if (!take(head, size, "block size")) return false;
  if (size < kSmallestBlock) {
    return fail("block size " + std::to_string(size) + " is smaller than the 10 bytes of the smallest block", start);
  }
  if (size > layout_.size() - start) {
    return fail("block size " + std::to_string(size) + " runs past the end of the layout", start);
  }

  // From here on every read stays inside the block's own bytes.
  Cursor cursor(layout_, head.offset(), start + size, "block");
  std::uint8_t index = 0;
  if (!take(cursor, index, "index")) return false;
  if (index != expectedIndex) {
    return fail("index " + std::to_string(expectedIndex) + " expected, found " + std::to_string(index),
                cursor.offset() - 1);
  }
  std::string name;
  if (!readName(cursor, name)) return false;
  where_ = "block " + std::to_string(expectedIndex) + " (`" + name + "`): ";
  ControlKind kind = ControlKind::Window;
  if (!readKind(cursor, isWindow, kind)) return false;

  if (isWindow) {
    window_.name = std::move(name);
    control_ = nullptr;
  } else {
    if (window_.findControl(name) != nullptr) {
      return fail("control name `" + name + "` already stands in this window", start + 7);
    }
    ControlDescription& control = window_.controls.emplace_back();
    control.index = index;
    control.name = std::move(name);
    control.kind = kind;
    control_ = &control;
  }
  if (!readProperties(cursor, start, size, kind)) return false;
  next = start + size;
  return true;
}

bool Reader::readName(Cursor& cursor, std::string& name) {
  std::uint16_t length = 0;
  if (!take(cursor, length, "name length")) return false;
  if (length == 0) return fail("name is empty", cursor.offset() - 2);
  std::span<const std::uint8_t> bytes;
  if (!take(cursor, length, bytes, "name")) return false;
  const std::size_t nameOffset = cursor.offset() - length;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (!isLetterOrDigit(bytes[i])) {
      return fail("name holds the byte " + hexByte(bytes[i]) + ", not a letter or digit", nameOffset + i);
    }
  }
  name.assign(bytes.begin(), bytes.end());
  std::uint8_t zero = 0;
  if (!take(cursor, zero, "zero byte after the name")) return false;
  if (zero != 0) return fail("zero byte expected after the name, found " + hexByte(zero), cursor.offset() - 1);
  return true;
}

bool Reader::readKind(Cursor& cursor, bool isWindow, ControlKind& kind) {
  std::uint8_t byte = 0;
  if (!take(cursor, byte, "kind")) return false;
  const std::size_t offset = cursor.offset() - 1;
  if (isWindow) {
    if (byte != static_cast<std::uint8_t>(ControlKind::Window)) {
      return fail("kind 13 (window) expected, found " + std::to_string(byte), offset);
    }
    kind = ControlKind::Window;
    return true;
  }
  const std::optional<ControlKind> known = controlKindOf(byte);
  if (!known) return fail("control kind " + std::to_string(byte) + " unknown", offset);
  kind = *known;
  return true;
}

bool Reader::readProperties(Cursor& cursor, std::size_t blockStart, std::uint32_t blockSize, ControlKind kind) {
  const std::size_t endByteOffset = blockStart + blockSize - 1;
  int previousCode = -1;
  for (;;) {
    const std::optional<std::uint8_t> next = cursor.peekU8();
    if (!next) return fail("end byte FF missing: the last value runs to the block's end", cursor.offset());
    if (*next == kEndByte) break;
    const std::size_t codeOffset = cursor.offset();
    if (codeOffset == endByteOffset) {
      return fail("end byte FF expected, found " + hexByte(*next), codeOffset);
    }
    std::uint8_t code = 0;
    (void)cursor.readU8(code);
    const std::optional<ValueType> type = valueTypeOf(kind, code);
    if (!type) return fail(codeName(code) + " unknown for a " + kindName(kind), codeOffset);
    if (code <= previousCode) {
      return fail(codeName(code) + " does not follow " + codeName(static_cast<std::uint8_t>(previousCode)) +
                      " in ascending order",
                  codeOffset);
    }
    previousCode = code;
    Value value;
    if (!readValue(cursor, *type, code, value)) return false;
    store(kind, code, std::move(value));
  }
  if (cursor.offset() != endByteOffset) {
    return fail("end byte FF reached before the end that the block size " + std::to_string(blockSize) +
                    " gives (offset " + std::to_string(endByteOffset) + ")",
                cursor.offset());
  }
  if (kind == ControlKind::Window && !hasClient_) {
    return fail("the window's block carries no client rectangle (code 0x35)", endByteOffset);
  }
  return true;
}

bool Reader::readValue(Cursor& cursor, ValueType type, std::uint8_t code, Value& value) {
  const std::string what = "value of " + codeName(code);
  switch (type) {
    case ValueType::Byte: {
      std::uint8_t byte = 0;
      if (!take(cursor, byte, what)) return false;
      value.number = byte;
      return true;
    }
    case ValueType::U16: {
      std::uint16_t number = 0;
      if (!take(cursor, number, what)) return false;
      value.number = number;
      return true;
    }
    case ValueType::U32:
      return take(cursor, value.number, what);
    case ValueType::FourBytes: {
      std::span<const std::uint8_t> bytes;
      if (!take(cursor, value.four.size(), bytes, what)) return false;
      std::copy(bytes.begin(), bytes.end(), value.four.begin());
      return true;
    }
    case ValueType::Text:
      return readText(cursor, code, value.text);
    case ValueType::Rect16: {
      std::span<const std::uint8_t> bytes;
      if (!take(cursor, 8, bytes, what)) return false;
      value.rect = {littleEndian16(bytes.subspan(0)), littleEndian16(bytes.subspan(2)),
                    littleEndian16(bytes.subspan(4)), littleEndian16(bytes.subspan(6))};
      return true;
    }
    case ValueType::Rect32:
      return readClientRect(cursor, value.rect);
    case ValueType::Picture:
      return readPicture(cursor, value.picture);
  }
  return false;
}

bool Reader::readText(Cursor& cursor, std::uint8_t code, std::string& text) {
  const std::string what = "text of " + codeName(code);
  std::uint16_t length = 0;
  if (!take(cursor, length, what + " (its length)")) return false;
  std::span<const std::uint8_t> bytes;
  if (!take(cursor, length, bytes, what)) return false;
  const std::size_t textOffset = cursor.offset() - length;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (isControlByte(bytes[i])) {
      return fail(what + " holds the control byte " + hexByte(bytes[i]), textOffset + i);
    }
  }
  std::uint8_t zero = 0;
  if (!take(cursor, zero, what + " (its zero byte)")) return false;
  if (zero != 0) return fail(what + ": zero byte expected, found " + hexByte(zero), cursor.offset() - 1);
  text.assign(bytes.begin(), bytes.end());
  return true;
}

bool Reader::readClientRect(Cursor& cursor, TwipsRect& rect) {
  std::array<std::int32_t, 4> numbers{};
  for (std::int32_t& number : numbers) {
    std::uint32_t stored = 0;
    if (!take(cursor, stored, "client rectangle")) return false;
    // Positions and sizes are never negative; a value past the signed range cannot be held as one.
    if (stored > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
      return fail("client rectangle value " + std::to_string(stored) + " is out of range", cursor.offset() - 4);
    }
    number = static_cast<std::int32_t>(stored);
  }
  rect = {numbers[0], numbers[1], numbers[2], numbers[3]};
  return true;
}

bool Reader::readPicture(Cursor& cursor, Picture& picture) {
  const std::size_t blobOffset = cursor.offset();
  std::uint32_t blobSize = 0;
  if (!take(cursor, blobSize, "picture's blob size")) return false;
  if (blobSize < kPictureWrapperSize) {
    return fail("picture's blob size " + std::to_string(blobSize) + " is smaller than its 8-byte wrapper", blobOffset);
  }
  if (blobSize > cursor.remaining()) {
    return fail("picture's blob size " + std::to_string(blobSize) + " runs past the end of the block", blobOffset);
  }
  std::span<const std::uint8_t> tag;
  (void)cursor.readBytes(kPictureTag.size(), tag);
  if (!std::equal(tag.begin(), tag.end(), kPictureTag.begin())) {
    return fail("picture tag 6C 74 00 00 expected", cursor.offset() - tag.size());
  }
  std::uint32_t imageSize = 0;
  (void)cursor.readU32(imageSize);
  if (imageSize != blobSize - kPictureWrapperSize) {
    return fail("image size " + std::to_string(imageSize) + " is not the blob size " + std::to_string(blobSize) +
                    " - 8",
                cursor.offset() - 4);
  }
  const std::size_t imageOffset = cursor.offset();
  std::span<const std::uint8_t> image;
  (void)cursor.readBytes(imageSize, image);

  // The wrapper does not say the format; the image's own first bytes do.
  if (image.size() >= kBitmapFileHeaderSize && image[0] == 'B' && image[1] == 'M') {
    const std::uint32_t fileSize = littleEndian32(image.subspan(2));
    if (fileSize != image.size()) {
      return fail("bitmap's file-size field " + std::to_string(fileSize) + " does not equal its image size " +
                      std::to_string(image.size()),
                  imageOffset + 2);
    }
    picture = {ImageFormat::Bitmap, image};
    return true;
  }
  if (image.size() >= 4 && image[0] == 0xFF && image[1] == 0xD8) {
    if (image[image.size() - 2] != 0xFF || image[image.size() - 1] != 0xD9) {
      return fail("JPEG image does not end with the end-of-image marker FF D9", imageOffset + image.size() - 2);
    }
    picture = {ImageFormat::Jpeg, image};
    return true;
  }
  return fail("image is neither a bitmap (BM) nor a JPEG (FF D8) file", imageOffset);
}

void Reader::store(ControlKind kind, std::uint8_t code, Value&& value) {
  if (kind == ControlKind::Window) {
    switch (code) {
      case 0x01: window_.caption = std::move(value.text); break;
      case 0x19: window_.code19 = value.four; break;
      case 0x23: window_.code23 = value.four; break;
      case 0x24: window_.linkTopic = std::move(value.text); break;
      case 0x28: window_.code28 = static_cast<std::uint8_t>(value.number); break;
      case 0x32: window_.code32 = static_cast<std::uint8_t>(value.number); break;
      case 0x35:
        window_.client = value.rect;
        hasClient_ = true;
        break;
      default: break;
    }
    return;
  }
  ControlDescription& control = *control_;
  if (kind == ControlKind::Timer) {
    switch (code) {
      case 0x03: control.interval = value.number; break;
      case 0x07: control.code07 = static_cast<std::int32_t>(value.number); break;
      case 0x08: control.code08 = static_cast<std::int32_t>(value.number); break;
      default: break;
    }
    return;
  }
  switch (code) {
    case 0x01: control.caption = std::move(value.text); break;
    case 0x03: control.picture = value.picture; break;
    case 0x04:
    case 0x05: control.rect = value.rect; break;
    case 0x0A: control.visible = value.number != 0; break;
    case 0x11:
    case 0x12: control.tabIndex = static_cast<std::uint16_t>(value.number); break;
    case 0x1A: control.code1A = value.four; break;
    default: break;
  }
}

}  // namespace

LayoutResult readLayout(std::span<const std::uint8_t> layout) { return Reader(layout).read(); }

}  // namespace quastrum::forms
