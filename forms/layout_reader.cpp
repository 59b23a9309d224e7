/*
 * Turns the bytes of one stored layout into a WindowDescription, or into a LayoutError with the
 * first broken rule and its offset. A Reader checks the header, the window's block, the control
 * blocks joined by tree markers, and last the tab indexes. Within a block, each property code is
 * looked up in one table, whose row knows how to read the value and which field receives it. Reads
 * go through a Cursor that cannot pass its limit, and a failed step returns false up to the top,
 * so reading stops at the first error.
 */
#include "forms/layout_reader.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdio>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "forms/little_endian.h"

namespace quastrum::forms {

// The rule already begins with the part being read, so a full message runs: stored layout: header:
// magic FF CC 31 00 expected at offset 0.
std::string LayoutError::message() const {
  return "stored layout: " + rule + " at offset " + std::to_string(offset);
}

namespace {

constexpr std::array<std::uint8_t, 4> kMagic = {0xFF, 0xCC, 0x31, 0x00};
constexpr std::array<std::uint8_t, 4> kPictureTag = {0x6C, 0x74, 0x00, 0x00};
// The offset follows from the fields before it: 4 magic bytes, 1 control count and three 16-byte
// GUIDs make 53, and the 36 reserved bytes lead on to 89. The cursor reads the header in sequence,
// so a changed field there must be matched here.
constexpr std::size_t kReservedOffset = 53;
constexpr std::size_t kReservedSize = 36;
constexpr std::size_t kBodySizeOffset = 89;
// What the body size leaves out. The four bytes of the body size field itself count as part of the
// body.
constexpr std::size_t kHeaderSize = 89;
// Size, index, name length, the zero byte, kind and end byte of a block with an empty name.
constexpr std::uint32_t kSmallestBlock = 10;
// The tag and the image size, four bytes each. The blob size counts them but not its own four
// bytes.
constexpr std::size_t kPictureWrapperSize = 8;

// A bitmap file: the 14-byte file header, then an info header of 40 bytes
// or more, the palette, and the rows. Offsets from the start of the file.
constexpr std::size_t kBitmapFileHeaderSize = 14;
constexpr std::size_t kBitmapPixelsOffset = 10;
constexpr std::size_t kBitmapInfoHeaderSize = 40;
// The info header begins at 14, so these are 14 plus the field's place in it: width 14 + 4 = 18,
// colours used 14 + 32 = 46.
constexpr std::size_t kBitmapWidth = 18;
constexpr std::size_t kBitmapHeight = 22;
constexpr std::size_t kBitmapPlanes = 26;
constexpr std::size_t kBitmapBitCount = 28;
constexpr std::size_t kBitmapCompression = 30;
constexpr std::size_t kBitmapColoursUsed = 46;
constexpr std::size_t kBitmapColourSize = 4;
constexpr std::uint64_t kBitmapMostColours = 256;

// Ends the entries of a block, so 0xFF can never serve as a property code.
constexpr std::uint8_t kEndByte = 0xFF;
// The markers stand between blocks. A window with two controls is stored as its own block, 01,
// block 1, 03, block 2, 02, 04.
constexpr std::uint8_t kMarkChildren = 0x01;
constexpr std::uint8_t kMarkEndChildren = 0x02;
constexpr std::uint8_t kMarkSibling = 0x03;
constexpr std::uint8_t kMarkEnd = 0x04;

// A plain cast would accept a byte that names no kind. The window's 13 yields nullopt too, so a
// control block cannot pass itself off as a window.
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
  // Reached only by a value outside the enumeration. The switch has no default, so compilers can
  // warn when a new kind is left out.
  return "?";
}

std::string hexByte(std::uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(byte));
  return text;
}

std::string codeName(std::uint8_t code) { return "code 0x" + hexByte(code); }

// ASCII ranges rather than isalnum, whose answer depends on the locale; the accented letters of
// code page 1252 are refused.
bool isLetterOrDigit(std::uint8_t byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

// C0 controls, DEL, and the five bytes that code page 1252 leaves undefined
// (they decode to C1 controls). No stored text may hold any of them.
bool isControlByte(std::uint8_t byte) {
  return byte < 0x20 || byte == 0x7F || byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 ||
         byte == 0x9D;
}

// A bounded little-endian cursor. Offsets are those of the whole layout; the
// cursor ends at its limit (the layout's end or a block's end) and refuses
// every read that would pass it.
class Cursor {
 public:
  // The limit is an absolute offset, not a length: cutting the span there keeps offset 0 at the
  // layout's start, so a block's cursor still reports layout offsets. It needs start <= limit <=
  // layout size, or remaining() would wrap around.
  Cursor(std::span<const std::uint8_t> layout, std::size_t start, std::size_t limit, const char* limitName)
      : bytes_(layout.first(limit)), position_(start), limitName_(limitName) {}

  std::size_t offset() const { return position_; }
  std::size_t remaining() const { return bytes_.size() - position_; }
  const char* limitName() const { return limitName_; }

  std::optional<std::uint8_t> peekU8() const {
    if (remaining() < 1) return std::nullopt;
    return bytes_[position_];
  }
  // A refused read changes neither the position nor the output, so the cursor still stands where
  // the value starts when the error is reported. The count is compared with what remains, because
  // a sum with the position could wrap. The output is a view of the layout, not a copy.
  bool readBytes(std::size_t count, std::span<const std::uint8_t>& out) {
    if (remaining() < count) return false;
    out = bytes_.subspan(position_, count);
    position_ += count;
    return true;
  }
  // The type of the output decides how many bytes are consumed, so changing a variable's type
  // changes the format that is read.
  template <class T>
  bool readUnsigned(T& out) {
    std::span<const std::uint8_t> bytes;
    if (!readBytes(sizeof(T), bytes)) return false;
    out = readLittleEndian<T>(bytes);
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_;
  const char* limitName_;
};

// Each type of stored value is one C++ type, so that a row of the property
// table says how its value is stored by naming a type. Four bytes and
// pictures are the description's own types.
using Byte = std::uint8_t;
using U16 = std::uint16_t;
using U32 = std::uint32_t;
using Text = std::string;
// These add no members, so converting one to the description's TwipsRect loses nothing. Only the
// type differs, and it picks the overload of readValue.
struct Rect16 : TwipsRect {};  // four 16-bit integers
struct Rect32 : TwipsRect {};  // four 32-bit integers, none past the signed range
// A 16-bit integer that no other control of the window carries.
struct TabIndex {
  std::uint16_t value = 0;
  // Lets the cast in store() unwrap the number for the description's plain field.
  explicit operator std::uint16_t() const { return value; }
};

// Each field of the description takes its value as stored, in its own type.
template <class Field, class Stored>
void store(std::optional<Field>& field, Stored&& value) {
  // The assignment is what makes the optional present. The cast also carries a U32 into the signed
  // timer codes with its bits unchanged: 0xFFFFFFFF is kept as -1.
  field = static_cast<Field>(std::forward<Stored>(value));
}
// This overload and the next serve fields that are not optional. Whether their code was present is
// known only to readProperties while it reads the block.
void store(TwipsRect& field, const TwipsRect& value) { field = value; }
void store(bool& visible, Byte flag) { visible = flag != 0; }

template <class Member>
struct MemberOf;
// Takes a pointer to member apart to name the class that owns the field. From this, readField and
// the table tell a window's field from a control's.
template <class Owner, class Type>
struct MemberOf<Type Owner::*> {
  using Description = Owner;
};

class Reader;

// Reads one value and stores it in its field of the description, and says
// whose field that is.
struct FieldReader {
  // Returns false once the Reader has recorded the error. The code is passed along for the
  // messages.
  bool (*read)(Reader&, Cursor&, std::uint8_t code);
  // Lets tableIsConsistent hold the field's owner against the row's kind.
  bool ofWindow;
};

enum class Need { Required, Optional };

// One row of the property table: a code of one kind, the name that messages
// give it, whether every block of the kind must carry it, and how its value
// is read and where in the description it goes.
struct Property {
  ControlKind kind;
  std::uint8_t code;
  const char* name;
  Need need;
  FieldReader field;
};

// Holds the state of a single read; read() moves the result out, so a Reader serves one layout.
// The methods share a convention: false means that fail() has recorded the error, and the caller
// passes the false on without adding to it.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> layout) : layout_(layout) {}

  LayoutResult read() {
    // Each false from these two steps comes through fail(), so error_ holds a value here. A window
    // filled in part is dropped with the Reader.
    if (!readHeader() || !readBody()) return std::move(*error_);
    return std::move(window_);
  }

  // The description that the block being read fills: the window's or the control's.
  template <class Description>
  Description& described() {
    // The window's rows apply only while its own block is read, and a control's rows only while
    // control_ is set. tableIsConsistent guards that link, so the dereference below never meets a
    // null pointer.
    if constexpr (std::is_same_v<Description, WindowDescription>) {
      return window_;
    } else {
      return *control_;
    }
  }

  bool readValue(Cursor& cursor, std::uint8_t code, Byte& value) { return take(cursor, value, valueName(code)); }
  bool readValue(Cursor& cursor, std::uint8_t code, U16& value) { return take(cursor, value, valueName(code)); }
  bool readValue(Cursor& cursor, std::uint8_t code, U32& value) { return take(cursor, value, valueName(code)); }
  bool readValue(Cursor& cursor, std::uint8_t code, FourBytes& value);
  bool readValue(Cursor& cursor, std::uint8_t code, Text& text);
  bool readValue(Cursor& cursor, std::uint8_t code, Rect16& rect);
  bool readValue(Cursor& cursor, std::uint8_t code, Rect32& rect);
  bool readValue(Cursor& cursor, std::uint8_t code, TabIndex& tabIndex);
  bool readValue(Cursor& cursor, std::uint8_t code, Picture& picture);

 private:
  // Where a control's tab index stands, for the check that the window's tab
  // indexes leave no gap.
  struct TabIndexPlace {
    std::uint16_t value;
    std::size_t offset;
    // A copy, because block_ has moved on to the last block by the time the gap check reports this
    // one.
    std::string block;
  };

  // Returns false so that a check can end in one return statement. The prefix is where_ as it
  // stands at this moment, so a step must set where_ before its first check or the message names
  // the wrong part.
  bool fail(std::string rule, std::size_t offset) {
    error_ = LayoutError{where_ + std::move(rule), offset};
    return false;
  }
  // The refused read did not move the cursor, so the offset is the start of the value that does
  // not fit. The limit's name tells whether the block or the whole layout was too short.
  bool pastLimit(const Cursor& cursor, std::string_view what) {
    return fail(std::string(what) + " runs past the end of the " + cursor.limitName(), cursor.offset());
  }
  template <class T>
  bool take(Cursor& cursor, T& out, std::string_view what) {
    return cursor.readUnsigned(out) || pastLimit(cursor, what);
  }
  bool take(Cursor& cursor, std::size_t count, std::span<const std::uint8_t>& out, std::string_view what) {
    return cursor.readBytes(count, out) || pastLimit(cursor, what);
  }
  // Copied in stored order; the GUID's multi-byte fields are not swapped.
  bool takeGuid(Cursor& cursor, Guid& out, std::string_view what) {
    std::span<const std::uint8_t> bytes;
    if (!take(cursor, out.size(), bytes, what)) return false;
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return true;
  }
  static std::string valueName(std::uint8_t code) { return "value of " + codeName(code); }

  bool readHeader();
  bool readBody();
  bool readMarker(Cursor& cursor, std::uint8_t& marker, std::string_view after);
  bool readBlock(std::size_t start, std::uint8_t expectedIndex, std::size_t& next);
  bool readName(Cursor& cursor, std::string& name);
  bool readKind(Cursor& cursor, bool isWindow, ControlKind& kind);
  bool readProperties(Cursor& cursor, std::size_t blockStart, std::uint32_t blockSize, ControlKind kind);
  bool readBitmap(std::span<const std::uint8_t> file, std::size_t fileOffset, BitmapView& view);
  bool checkTabIndexesLeaveNoGap();

  std::span<const std::uint8_t> layout_;
  std::optional<LayoutError> error_;
  std::string where_;  // the part being read, as the error message names it
  std::uint8_t controlCount_ = 0;
  std::string block_;  // the block being read, as messages name it: "block 3 (`Label1`)"
  WindowDescription window_;
  ControlDescription* control_ = nullptr;  // the control whose block is being read, or none for the window
  // Gathered in stored order across the whole window, for both the repeat check and the gap check.
  std::vector<TabIndexPlace> tabIndexes_;
};

// Each pair of stored type and field yields its own function, whose address fits the table's plain
// function pointer. The value is read into a local first, so a failed read leaves the
// description's field as it was.
template <class Stored, auto Field>
bool readField(Reader& reader, Cursor& cursor, std::uint8_t code) {
  Stored value{};
  if (!reader.readValue(cursor, code, value)) return false;
  using Description = typename MemberOf<decltype(Field)>::Description;
  store(reader.described<Description>().*Field, std::move(value));
  return true;
}

// Reads a value stored as `Stored` into the description's `Field`.
template <class Stored, auto Field>
constexpr FieldReader field = {
    &readField<Stored, Field>,
    std::is_same_v<typename MemberOf<decltype(Field)>::Description, WindowDescription>};

constexpr Need kRequired = Need::Required;
constexpr Need kOptional = Need::Optional;
using Window = WindowDescription;
using Control = ControlDescription;

// Every code a stored layout may carry, by kind. Entries carry no length of
// their own, so the value's type is also how the reader steps over it. A
// code that is not here is refused; an optional code that a block does not
// carry leaves its field at the default that layout.h gives it.
constexpr Property kProperties[] = {
    {ControlKind::Window, 0x01, "caption", kOptional, field<Text, &Window::caption>},
    {ControlKind::Window, 0x19, "code 0x19", kOptional, field<FourBytes, &Window::code19>},
    {ControlKind::Window, 0x23, "code 0x23", kOptional, field<FourBytes, &Window::code23>},
    {ControlKind::Window, 0x24, "link topic", kOptional, field<Text, &Window::linkTopic>},
    {ControlKind::Window, 0x28, "code 0x28", kOptional, field<Byte, &Window::code28>},
    {ControlKind::Window, 0x32, "code 0x32", kOptional, field<Byte, &Window::code32>},
    {ControlKind::Window, 0x35, "client rectangle", kRequired, field<Rect32, &Window::client>},

    {ControlKind::Button, 0x01, "caption", kOptional, field<Text, &Control::caption>},
    {ControlKind::Button, 0x04, "position and size", kRequired, field<Rect16, &Control::rect>},
    {ControlKind::Button, 0x11, "tab index", kRequired, field<TabIndex, &Control::tabIndex>},

    {ControlKind::Label, 0x01, "caption", kOptional, field<Text, &Control::caption>},
    {ControlKind::Label, 0x05, "position and size", kRequired, field<Rect16, &Control::rect>},
    {ControlKind::Label, 0x12, "tab index", kRequired, field<TabIndex, &Control::tabIndex>},

    {ControlKind::Frame, 0x05, "position and size", kRequired, field<Rect16, &Control::rect>},
    {ControlKind::Frame, 0x12, "tab index", kRequired, field<TabIndex, &Control::tabIndex>},

    {ControlKind::PictureBox, 0x03, "picture", kRequired, field<Picture, &Control::picture>},
    {ControlKind::PictureBox, 0x05, "position and size", kRequired, field<Rect16, &Control::rect>},
    {ControlKind::PictureBox, 0x0A, "visible flag", kOptional, field<Byte, &Control::visible>},
    {ControlKind::PictureBox, 0x12, "tab index", kRequired, field<TabIndex, &Control::tabIndex>},
    {ControlKind::PictureBox, 0x1A, "code 0x1A", kOptional, field<FourBytes, &Control::code1A>},

    {ControlKind::Timer, 0x03, "interval", kOptional, field<U32, &Control::interval>},
    {ControlKind::Timer, 0x07, "code 0x07", kOptional, field<U32, &Control::code07>},
    {ControlKind::Timer, 0x08, "code 0x08", kOptional, field<U32, &Control::code08>},
};

// Each row fills a field of its own kind's description, and no code stands
// twice in one kind.
consteval bool tableIsConsistent() {
  for (const Property& row : kProperties) {
    if ((row.kind == ControlKind::Window) != row.field.ofWindow) return false;
    for (const Property& other : kProperties) {
      if (&other != &row && other.kind == row.kind && other.code == row.code) return false;
    }
  }
  return true;
}
// A Button row that fills the window's caption, or a second Label row for code 0x05, stops the
// build here. described() relies on the first of these checks, findProperty on the second.
static_assert(tableIsConsistent());

// Both kind and code must match, since a code's meaning depends on the kind: 0x03 is a picture on
// a picture box but an interval on a timer. The pointer refers to the constant table and stays
// valid.
const Property* findProperty(ControlKind kind, std::uint8_t code) {
  for (const Property& property : kProperties) {
    if (property.kind == kind && property.code == code) return &property;
  }
  return nullptr;
}

bool Reader::readHeader() {
  where_ = "header: ";
  Cursor cursor(layout_, 0, layout_.size(), "layout");
  std::span<const std::uint8_t> magic;
  if (!take(cursor, kMagic.size(), magic, "magic")) return false;
  // The read above has assured four bytes to compare. The message gives the start of the magic,
  // whichever byte differs.
  if (!std::equal(magic.begin(), magic.end(), kMagic.begin())) return fail("magic FF CC 31 00 expected", 0);
  // Only kept here; readBody holds the blocks it finds against this count. One byte limits a
  // window to 255 controls.
  if (!take(cursor, controlCount_, "control count")) return false;
  if (!takeGuid(cursor, window_.classId, "window class identifier") ||
      !takeGuid(cursor, window_.interfaceId, "window interface identifier") ||
      !takeGuid(cursor, window_.kindId, "window kind identifier")) {
    return false;
  }
  std::span<const std::uint8_t> reserved;
  if (!take(cursor, kReservedSize, reserved, "reserved field")) return false;
  for (std::size_t i = 0; i < reserved.size(); ++i) {
    // Points at the offending byte itself: the third reserved byte is reported at 53 + 2 = 55.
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
  // Markers belong to no block. Without this, a wrong marker would be reported under the name of
  // the block just read.
  where_.clear();
  return take(cursor, marker, "tree marker after " + std::string(after));
}

bool Reader::readBody() {
  std::size_t next = 0;
  // The window's block starts right after the four bytes of the body size, at 93. Index 0 is what
  // tells readBlock that it is the window's.
  if (!readBlock(kBodySizeOffset + 4, 0, next)) return false;

  Cursor markers(layout_, next, layout_.size(), "layout");
  std::uint8_t marker = 0;
  if (!readMarker(markers, marker, "the window's block")) return false;
  // The list of controls is not optional: a window's block followed directly by an end marker is
  // refused, and so is a control count of 0, at the first turn of the loop.
  if (marker != kMarkChildren) {
    return fail("tree marker 01 expected after the window's block, found " + hexByte(marker), next);
  }
  for (std::uint8_t index = 1;; ++index) {
    // The index is one byte, so after block 255 it wraps to 0, which is caught here and reported
    // as 256. Otherwise readBlock would take index 0 for a second window block. The test precedes
    // the read, so a block beyond the count is not parsed at all.
    if (index > controlCount_ || index == 0) {
      return fail("control block " + std::to_string(index == 0 ? 256 : index) + " exceeds the control count " +
                      std::to_string(controlCount_),
                  markers.offset());
    }
    if (!readBlock(markers.offset(), index, next)) return false;
    // readBlock used cursors of its own, so the marker cursor is set anew to the block's end.
    markers = Cursor(layout_, next, layout_.size(), "layout");
    const std::string after = "block " + std::to_string(index);
    if (!readMarker(markers, marker, after)) return false;
    if (marker == kMarkSibling) continue;
    if (marker != kMarkEndChildren) {
      return fail("tree marker 03 or 02 expected after " + after + ", found " + hexByte(marker), next);
    }
    // The test at the top of the loop catches too many blocks, this one too few: with a count of
    // 5, a list that closes after block 3 fails here. Past this point the count is exact.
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
  // The header check has already matched the body size to the layout's length, so bytes left over
  // here were counted in the body but belong to no block or marker.
  if (markers.remaining() != 0) {
    const std::size_t extra = markers.remaining();
    return fail(std::to_string(extra) + (extra == 1 ? " byte follows" : " bytes follow") +
                    " the end marker 04, which must be the last",
                markers.offset());
  }
  // Must come last: whether an index leaves a gap depends on how many the whole window has.
  return checkTabIndexesLeaveNoGap();
}

// Reads one block from its size field through its end byte. The offset just past the block goes to
// next, and only on success. Index 0 stands for the window, any other for a control.
bool Reader::readBlock(std::size_t start, std::uint8_t expectedIndex, std::size_t& next) {
  const bool isWindow = expectedIndex == 0;
  block_ = "block " + std::to_string(expectedIndex);
  where_ = block_ + ": ";
  Cursor head(layout_, start, layout_.size(), "layout");
  std::uint32_t size = 0;
  if (!take(head, size, "block size")) return false;
  // Guards the fixed fields and the later subtraction that finds the end byte. A size of 10 passes
  // here but leaves room only for an empty name, which readName refuses.
  if (size < kSmallestBlock) {
    return fail("block size " + std::to_string(size) + " is smaller than the 10 bytes of the smallest block", start);
  }
  // Four bytes were just read from start, so the subtraction cannot wrap. Once this passes, start
  // + size lies within the layout, as the block's cursor requires.
  if (size > layout_.size() - start) {
    return fail("block size " + std::to_string(size) + " runs past the end of the layout", start);
  }

  // From here on every read stays inside the block's own bytes.
  Cursor cursor(layout_, head.offset(), start + size, "block");
  std::uint8_t index = 0;
  if (!take(cursor, index, "index")) return false;
  if (index != expectedIndex) {
    // The index byte is already consumed; one step back points at it.
    return fail("index " + std::to_string(expectedIndex) + " expected, found " + std::to_string(index),
                cursor.offset() - 1);
  }
  std::string name;
  if (!readName(cursor, name)) return false;
  // The name joins the messages only now, after readName has found nothing but letters and digits
  // in it.
  block_ += " (`" + name + "`)";
  where_ = block_ + ": ";
  ControlKind kind = ControlKind::Window;
  if (!readKind(cursor, isWindow, kind)) return false;

  if (isWindow) {
    window_.name = std::move(name);
    control_ = nullptr;
  } else {
    // The new control is not in the list yet, so it cannot match itself. The comparison is exact:
    // Label1 and label1 are two names. The name starts at start + 7, after 4 bytes of size, 1 of
    // index and 2 of length.
    if (window_.findControl(name) != nullptr) {
      return fail("control name `" + name + "` already stands in this window", start + 7);
    }
    // The control enters the window before its properties are read, because the table's readers
    // write to it through control_. If one of them fails, the whole window is dropped, so no
    // half-read control gets out.
    ControlDescription& control = window_.controls.emplace_back();
    control.index = index;
    control.name = std::move(name);
    control.kind = kind;
    // Points into the vector, which may move its elements when the next control is added. It is
    // set again for each control and used only while that control's properties are read.
    control_ = &control;
  }
  if (!readProperties(cursor, start, size, kind)) return false;
  next = start + size;
  return true;
}

// A name is a 16-bit length, that many ASCII letters or digits, and a zero byte that the length
// does not count: Timer1 takes 2 + 6 + 1 = 9 bytes.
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

// Index and kind must agree: the block with index 0 is kind 13, and the others are of a kind that
// controlKindOf knows. So the kind handed to readProperties is one the table has rows for.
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
  // The end byte must be the block's last byte. This is checked from both sides: the loop refuses
  // another byte in that place, and the test after it refuses an FF that comes earlier.
  const std::size_t endByteOffset = blockStart + blockSize - 1;
  // Below any code, so the first entry passes the order check whatever its code. An unsigned byte
  // could not hold this start value.
  int previousCode = -1;
  std::bitset<256> carried;
  for (;;) {
    const std::optional<std::uint8_t> next = cursor.peekU8();
    // Happens when a value takes in the block's last byte, so that nothing is left to peek at.
    if (!next) return fail("end byte FF missing: the last value runs to the block's end", cursor.offset());
    if (*next == kEndByte) break;
    const std::size_t codeOffset = cursor.offset();
    // A byte in the last place cannot begin an entry, so it is reported as a missing end byte
    // rather than as an unknown code.
    if (codeOffset == endByteOffset) {
      return fail("end byte FF expected, found " + hexByte(*next), codeOffset);
    }
    std::uint8_t code = 0;
    (void)cursor.readUnsigned(code);
    // Looked up before the order is checked, so a code that is both unknown and out of place is
    // reported as unknown.
    const Property* property = findProperty(kind, code);
    if (property == nullptr) return fail(codeName(code) + " unknown for a " + kindName(kind), codeOffset);
    // Strictly ascending, so a repeated code is refused as well and no value is overwritten. A
    // button with 01, 04, 11 passes; 04, 01 fails at the 01. The cast below never sees -1, since
    // no code is that small.
    if (code <= previousCode) {
      return fail(codeName(code) + " does not follow " + codeName(static_cast<std::uint8_t>(previousCode)) +
                      " in ascending order",
                  codeOffset);
    }
    previousCode = code;
    // The row's function consumes exactly its value and leaves the cursor on the next code. An FF
    // inside a value is therefore never taken for the end byte.
    if (!property->field.read(*this, cursor, code)) return false;
    carried.set(code);
  }
  if (cursor.offset() != endByteOffset) {
    return fail("end byte FF reached before the end that the block size " + std::to_string(blockSize) +
                    " gives (offset " + std::to_string(endByteOffset) + ")",
                cursor.offset());
  }
  // What is missing can be known only once the end byte is reached, so the message points there.
  for (const Property& property : kProperties) {
    if (property.kind == kind && property.need == Need::Required && !carried.test(property.code)) {
      return fail(std::string("the ") + kindName(kind) + "'s block carries no " + property.name + " (" +
                      codeName(property.code) + ")",
                  endByteOffset);
    }
  }
  return true;
}

bool Reader::readValue(Cursor& cursor, std::uint8_t code, FourBytes& value) {
  std::span<const std::uint8_t> bytes;
  if (!take(cursor, value.size(), bytes, valueName(code))) return false;
  std::copy(bytes.begin(), bytes.end(), value.begin());
  return true;
}

// Stored like a name, with a length and an uncounted zero byte, but length 0 is allowed. An empty
// caption is therefore present and empty, which the description keeps apart from an absent one.
bool Reader::readValue(Cursor& cursor, std::uint8_t code, Text& text) {
  const std::string what = "text of " + codeName(code);
  std::uint16_t length = 0;
  if (!take(cursor, length, what + " (its length)")) return false;
  std::span<const std::uint8_t> bytes;
  if (!take(cursor, length, bytes, what)) return false;
  const std::size_t textOffset = cursor.offset() - length;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Points at the exact byte. Bytes from 0x80 up pass, apart from the undefined ones.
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

bool Reader::readValue(Cursor& cursor, std::uint8_t code, Rect16& rect) {
  std::span<const std::uint8_t> bytes;
  if (!take(cursor, 8, bytes, valueName(code))) return false;
  const auto number = [&](std::size_t at) { return readLittleEndian<std::uint16_t>(bytes.subspan(at)); };
  // The numbers are read unsigned, so a stored FFFF is 65535 twips, not -1, and becomes 65535 / 15
  // = 4369 pixels. This upholds the rule that twipsToPixels sees no negative value. The inner
  // braces fill the TwipsRect base.
  rect = {{number(0), number(2), number(4), number(6)}};
  return true;
}

bool Reader::readValue(Cursor& cursor, std::uint8_t, Rect32& rect) {
  std::array<std::int32_t, 4> numbers{};
  // Taken one at a time, so that the message can point at the number that is out of range.
  for (std::int32_t& number : numbers) {
    std::uint32_t stored = 0;
    if (!take(cursor, stored, "client rectangle")) return false;
    // Positions and sizes are never negative; a value past the signed range cannot be held as one.
    if (stored > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
      return fail("client rectangle value " + std::to_string(stored) + " is out of range", cursor.offset() - 4);
    }
    number = static_cast<std::int32_t>(stored);
  }
  rect = {{numbers[0], numbers[1], numbers[2], numbers[3]}};
  return true;
}

bool Reader::readValue(Cursor& cursor, std::uint8_t code, TabIndex& tabIndex) {
  const std::size_t offset = cursor.offset();
  if (!take(cursor, tabIndex.value, valueName(code))) return false;
  // The list holds the indexes of all earlier blocks of the window, so a repeat is found across
  // controls and kinds. The message sits on the later control and names the earlier one.
  for (const TabIndexPlace& earlier : tabIndexes_) {
    if (earlier.value == tabIndex.value) {
      return fail("tab index " + std::to_string(tabIndex.value) + " repeats that of " + earlier.block, offset);
    }
  }
  tabIndexes_.push_back({tabIndex.value, offset, block_});
  return true;
}

// Every tab index is below the number of them and none repeats, so they run
// 0, 1, 2 and on; the first one out of that range stands where a gap is.
bool Reader::checkTabIndexesLeaveNoGap() {
  // With indexes 0, 1 and 3 the count is 3, and the 3 is reported because it is not below it. A
  // window with only timers has no entries: the loop does not run, and count - 1 is never worked
  // out for 0.
  const std::size_t count = tabIndexes_.size();
  for (const TabIndexPlace& place : tabIndexes_) {
    if (place.value < count) continue;
    // The last marker left where_ empty, so the block that stored this index is named again.
    where_ = place.block + ": ";
    return fail("tab index " + std::to_string(place.value) + " leaves a gap: the window's " + std::to_string(count) +
                    " tab indexes must run from 0 to " + std::to_string(count - 1),
                place.offset);
  }
  return true;
}

// A picture is a blob size, the tag, the image size and the image file. The sizes must agree: an
// image of 100 bytes has image size 100 and blob size 108, and the whole value takes 112 bytes.
// The picture only views the file, which stays in the layout's bytes.
bool Reader::readValue(Cursor& cursor, std::uint8_t, Picture& picture) {
  const std::size_t blobOffset = cursor.offset();
  std::uint32_t blobSize = 0;
  if (!take(cursor, blobSize, "picture's blob size")) return false;
  if (blobSize < kPictureWrapperSize) {
    return fail("picture's blob size " + std::to_string(blobSize) + " is smaller than its 8-byte wrapper", blobOffset);
  }
  // With the blob known to fit the block and to hold its wrapper, the tag, image size and image
  // below cannot run out of bytes. That is why the results of those reads are ignored.
  if (blobSize > cursor.remaining()) {
    return fail("picture's blob size " + std::to_string(blobSize) + " runs past the end of the block", blobOffset);
  }
  std::span<const std::uint8_t> tag;
  (void)cursor.readBytes(kPictureTag.size(), tag);
  if (!std::equal(tag.begin(), tag.end(), kPictureTag.begin())) {
    return fail("picture tag 6C 74 00 00 expected", cursor.offset() - tag.size());
  }
  std::uint32_t imageSize = 0;
  (void)cursor.readUnsigned(imageSize);
  // The image must fill the blob exactly. This equality also keeps the image read below within the
  // bytes checked above.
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
    // The condition above ensures at least 14 bytes, so the size field at offset 2 can be read.
    const std::uint32_t fileSize = readLittleEndian<std::uint32_t>(image.subspan(2));
    if (fileSize != image.size()) {
      return fail("bitmap's file-size field " + std::to_string(fileSize) + " does not equal its image size " +
                      std::to_string(image.size()),
                  imageOffset + 2);
    }
    // The empty view gives readBitmap something to fill. If it fails, readField stores nothing, so
    // a half-filled view never reaches the description.
    picture = {ImageFormat::Bitmap, image, BitmapView{}};
    return readBitmap(image, imageOffset, *picture.bitmap);
  }
  // Four bytes at least, so that the start and end markers cannot share a byte. Nothing between
  // them is examined here.
  if (image.size() >= 4 && image[0] == 0xFF && image[1] == 0xD8) {
    if (image[image.size() - 2] != 0xFF || image[image.size() - 1] != 0xD9) {
      return fail("JPEG image does not end with the end-of-image marker FF D9", imageOffset + image.size() - 2);
    }
    picture = {ImageFormat::Jpeg, image, std::nullopt};
    return true;
  }
  return fail("image is neither a bitmap (BM) nor a JPEG (FF D8) file", imageOffset);
}

// A bitmap is read as far as drawing it needs: its headers, its palette and
// where its rows lie. Only what every platform draws the same passes: no
// compression, and no colour table past 256 entries.
bool Reader::readBitmap(std::span<const std::uint8_t> file, std::size_t fileOffset, BitmapView& view) {
  // Turns a place in the bitmap file into an offset in the layout, as the messages need it.
  const auto at = [&](std::size_t field) { return fileOffset + field; };
  const auto u16 = [&](std::size_t field) { return readLittleEndian<std::uint16_t>(file.subspan(field)); };
  const auto u32 = [&](std::size_t field) { return readLittleEndian<std::uint32_t>(file.subspan(field)); };
  // Makes the fixed-place fields below readable: the last of them starts at 46 and ends at 50,
  // within these 54 bytes.
  if (file.size() < kBitmapFileHeaderSize + kBitmapInfoHeaderSize) {
    return fail("bitmap of " + std::to_string(file.size()) + " bytes has no room for its 40-byte info header",
                at(kBitmapFileHeaderSize));
  }
  const std::uint32_t headerSize = u32(kBitmapFileHeaderSize);
  if (headerSize < kBitmapInfoHeaderSize) {
    return fail("bitmap's info header size " + std::to_string(headerSize) + " is less than 40",
                at(kBitmapFileHeaderSize));
  }
  // Longer info headers are accepted. Their extra bytes are not read, but the palette starts after
  // them, so the stated size must lie inside the file.
  if (headerSize > file.size() - kBitmapFileHeaderSize) {
    return fail("bitmap's info header of " + std::to_string(headerSize) + " bytes runs past its file",
                at(kBitmapFileHeaderSize));
  }
  // Viewed as signed, a width with its top bit set turns negative and is refused with the zero.
  const auto width = static_cast<std::int32_t>(u32(kBitmapWidth));
  if (width <= 0) return fail("bitmap's width " + std::to_string(width) + " is not positive", at(kBitmapWidth));
  const auto height = static_cast<std::int32_t>(u32(kBitmapHeight));
  // Only 0 is refused. A negative height is legal in this format and means that the top row is
  // stored first.
  if (height == 0) return fail("bitmap's height is 0", at(kBitmapHeight));
  const std::uint16_t planes = u16(kBitmapPlanes);
  if (planes != 1) return fail("bitmap's plane count " + std::to_string(planes) + " is not 1", at(kBitmapPlanes));
  const std::uint16_t bits = u16(kBitmapBitCount);
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
    return fail("bitmap's " + std::to_string(bits) + " bits per pixel are not 1, 4, 8, 24 or 32",
                at(kBitmapBitCount));
  }
  const std::uint32_t compression = u32(kBitmapCompression);
  if (compression != 0) {
    return fail("bitmap's compression " + std::to_string(compression) + " is not 0 (uncompressed)",
                at(kBitmapCompression));
  }
  std::uint64_t colours = u32(kBitmapColoursUsed);
  // A stored 0 stands for the full palette: 1 << 4 = 16 colours at 4 bits. At 24 or 32 bits it
  // stays 0, which means no palette.
  if (colours == 0 && bits <= 8) colours = std::uint64_t{1} << bits;
  // The cap also bounds the palette at 256 * 4 = 1024 bytes, so the multiplication below cannot
  // overflow.
  if (colours > kBitmapMostColours) {
    return fail("bitmap's colour count " + std::to_string(colours) + " is more than 256", at(kBitmapColoursUsed));
  }

  // With the usual 40-byte info header the palette starts at 54. The header check above keeps this
  // within the file, so the subtraction below cannot wrap.
  const std::size_t paletteAt = kBitmapFileHeaderSize + headerSize;
  const std::size_t paletteSize = static_cast<std::size_t>(colours) * kBitmapColourSize;
  if (paletteSize > file.size() - paletteAt) {
    return fail("bitmap's palette of " + std::to_string(colours) + " colours runs past its file", at(paletteAt));
  }
  const std::uint32_t rowsAt = u32(kBitmapPixelsOffset);
  // The rows may start later than the palette's end, and a gap between them is accepted. Only an
  // overlap is refused.
  if (rowsAt < paletteAt + paletteSize) {
    return fail("bitmap's pixel data at " + std::to_string(rowsAt) + " starts before its headers and palette end at " +
                    std::to_string(paletteAt + paletteSize),
                at(kBitmapPixelsOffset));
  }
  // Rows are padded to a multiple of 4 bytes: 10 pixels of 24 bits are 240 bits, and (240 + 31) /
  // 32 * 4 = 32 bytes. The product is worked out in 64 bits because it can pass 32. A width of at
  // least 1 gives at least 4 bytes, so the division below never meets 0.
  const std::uint64_t rowLength = (std::uint64_t{static_cast<std::uint32_t>(width)} * bits + 31) / 32 * 4;
  // Widened before the sign is changed, because the lowest 32-bit value has no positive
  // counterpart in 32 bits.
  const auto rowCount = static_cast<std::uint64_t>(height > 0 ? std::int64_t{height} : -std::int64_t{height});
  // The start is tested first, or the subtraction would wrap. Dividing the room by the row length
  // avoids a product that could overflow. Bytes left over after the last row are accepted.
  if (rowsAt > file.size() || rowCount > (file.size() - rowsAt) / rowLength) {
    return fail("bitmap's " + std::to_string(rowCount) + " rows of " + std::to_string(rowLength) + " bytes from byte " +
                    std::to_string(rowsAt) + " run past its " + std::to_string(file.size()) + "-byte file",
                at(kBitmapPixelsOffset));
  }

  // The rows fit the file, so the row length and count fit a std::size_t and the count an int32_t.
  view.width = width;
  // The image size is a 32-bit number and a row has at least 4 bytes, so the count stays below
  // 2^30.
  view.height = static_cast<std::int32_t>(rowCount);
  // The sign of the stored height survives only here, since the view's height is positive.
  view.bottomUp = height > 0;
  view.bitsPerPixel = bits;
  view.palette = file.subspan(paletteAt, paletteSize);
  view.rowLength = static_cast<std::size_t>(rowLength);
  view.rows = file.subspan(rowsAt, static_cast<std::size_t>(rowLength * rowCount));
  return true;
}

}  // namespace

// The names and texts in the result are copies, but its pictures view the bytes passed in, so the
// layout must outlive the description.
LayoutResult readLayout(std::span<const std::uint8_t> layout) { return Reader(layout).read(); }

}  // namespace quastrum::forms
