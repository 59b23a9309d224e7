// The five embedded stored layouts, read back through the reader, against the
// values their windows must show: texts byte for byte in code page 1252,
// rectangles in twips, tab indexes, stacking order, the stored window codes,
// pictures and the timer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "forms/layout_reader.h"
#include "layout_walk.h"
#include "screens/stored_layouts.h"

namespace quastrum::forms {
namespace {

using testing::storedU32;
using testing::walkLayout;

// Runs of blanks inside the stored captions are given as a count, since eighteen blanks in a
// literal can't be checked by eye.
std::string spaces(std::size_t count) { return std::string(count, ' '); }

struct ExpectedPicture {
  ImageFormat format;
  std::size_t size;
};

// What one control's block must read back as. An empty optional is itself an expectation: the
// reader must leave that value unset, as with a frame's caption or a timer's rectangle.
struct ExpectedControl {
  std::string name;
  ControlKind kind;
  std::optional<std::string> caption;
  std::optional<TwipsRect> rect;
  std::optional<std::uint16_t> tabIndex;
  bool visible = true;
  std::optional<ExpectedPicture> picture;
};

ExpectedControl button(std::string name, std::string caption, TwipsRect rect, std::uint16_t tabIndex) {
  return {std::move(name), ControlKind::Button, std::move(caption), rect, tabIndex, true, std::nullopt};
}
ExpectedControl label(std::string name, std::string caption, TwipsRect rect, std::uint16_t tabIndex) {
  return {std::move(name), ControlKind::Label, std::move(caption), rect, tabIndex, true, std::nullopt};
}
ExpectedControl frame(std::string name, TwipsRect rect, std::uint16_t tabIndex) {
  return {std::move(name), ControlKind::Frame, std::nullopt, rect, tabIndex, true, std::nullopt};
}
ExpectedControl pictureBox(std::string name, TwipsRect rect, std::uint16_t tabIndex, bool visible,
                           ExpectedPicture picture) {
  return {std::move(name), ControlKind::PictureBox, std::nullopt, rect, tabIndex, visible, picture};
}
// The expected timer has no caption, rectangle or tab index, and stays visible because that is
// what the reader reports when a block stores nothing about it. Its interval and codes are checked
// in the controls test.
ExpectedControl timer(std::string name) {
  return {std::move(name), ControlKind::Timer, std::nullopt, std::nullopt, std::nullopt, true, std::nullopt};
}

struct ExpectedWindow {
  std::string name;
  std::span<const std::uint8_t> (*layout)();
  const Guid* classId;
  TwipsRect client;
  // True stands for a block that leaves codes 0x28 and 0x32 out, false for one that stores both as
  // 0.
  bool controlBox;
  std::vector<ExpectedControl> controls;
  // The sum of the image sizes in the controls, without the 12 wrapper bytes ahead of each image.
  // Form3's nine bitmaps add up to 734450.
  std::size_t imageBytes;
};

constexpr ImageFormat kBmp = ImageFormat::Bitmap;
constexpr ImageFormat kJpeg = ImageFormat::Jpeg;

const std::vector<ExpectedWindow>& expectedWindows() {
  // Built on the first call and kept until the program ends, so references into it stay valid.
  // Controls stand in stored order, not tab order: Form1 ends with Label1, whose tab index is 0.
  // Some literals are split after \xE9 because a hex escape swallows every hex digit after it, so
  // "\xE9" followed directly by the c of "couvrir" would read as one escape that is too large.
  static const std::vector<ExpectedWindow> windows = {
      {"Form1", screens::form1Layout, &screens::kForm1ClassId, {4140, 3720, 4560, 1575}, false,
       {
           button("Command1", "Cliquez pour continuer", {1320, 960, 1815, 495}, 2),
           label("Label2", "allez d\xE9" "couvrir la femme de votre vie", {960, 480, 2895, 375}, 1),
           label("Label1", "Bienvenu sur ce Logiciel Vantorell grace auquel vous", {360, 120, 3855, 375}, 0),
       },
       0},
      {"Form2", screens::form2Layout, &screens::kForm2ClassId, {4140, 3720, 4560, 1575}, false,
       {
           button("Command2", "Cliquez pour continuer", {1440, 960, 1815, 495}, 2),
           label("Label2", "Cliquez simplement sur STOP et vous" + spaces(8) + "connaitrez la femme de votre vie",
                 {1080, 480, 2775, 375}, 1),
           label("Label1", "De superbes jeunes femmes vont d\xE9" "filer devant vous yeux", {240, 120, 4455, 375}, 0),
       },
       0},
      {"Form3", screens::form3Layout, &screens::kForm3ClassId, {4140, 1245, 4590, 6885}, false,
       {
           pictureBox("Picture9", {720, 960, 2895, 4695}, 10, false, {kBmp, 62818}),
           pictureBox("Picture8", {720, 1080, 3135, 4575}, 9, false, {kBmp, 62278}),
           pictureBox("Picture7", {600, 960, 3375, 4695}, 8, false, {kBmp, 71414}),
           pictureBox("Picture6", {720, 1080, 3135, 4455}, 7, false, {kBmp, 62074}),
           pictureBox("Picture5", {360, 720, 3855, 5295}, 6, false, {kBmp, 91702}),
           pictureBox("Picture1", {240, 720, 4095, 5295}, 2, true, {kBmp, 100762}),
           pictureBox("Picture4", {240, 600, 4095, 5415}, 5, false, {kBmp, 98726}),
           pictureBox("Picture3", {360, 720, 3855, 5295}, 4, false, {kBmp, 92338}),
           pictureBox("Picture2", {360, 720, 3855, 5295}, 3, false, {kBmp, 92338}),
           timer("Timer1"),
           button("Command1", "STOP", {1200, 6360, 2295, 495}, 1),
           frame("Frame1", {120, 360, 4335, 5775}, 11),
           label("Label2", "A vous de jouer pour d\xE9" "couvrir la futur femme de votre vie",
                 {240, 120, 4575, 375}, 0),
       },
       734450},
      {"Form4", screens::form4Layout, &screens::kForm4ClassId, {4140, 1245, 4920, 7110}, false,
       {
           button("Command1", "Exit", {1800, 6720, 1335, 375}, 4),
           pictureBox("Picture1", {360, 1080, 4215, 5295}, 2, true, {kJpeg, 17665}),
           frame("Frame1", {240, 840, 4455, 5655}, 3),
           label("Label2",
                 "Voici la femme de votre vie, Vantorell est heureux de vous" + spaces(21) +
                     "avoir aid\xE9 \xE0 vous rendre HEUREUX",
                 {360, 480, 4215, 615}, 1),
           label("Label1", "FELICITATION !!!!", {1800, 120, 1455, 255}, 0),
       },
       17665},
      {"Form5", screens::form5Layout, &screens::kForm5ClassId, {4140, 3720, 4560, 1575}, true,
       {
           pictureBox("Picture1", {120, 120, 735, 735}, 0, true, {kBmp, 3782}),
           label("Label2", "Pour toute r\xE9" "clamation : reclamations@vantorell.example", {240, 1320, 4335, 255}, 2),
           label("Label1",
                 spaces(18) + "Soyez HEUREUX !!!!!!!!!!!!!" + spaces(18) + "Vantorell se charge gratuitement de fournir" +
                     spaces(12) + "rapidement, \xE0 l'elue de votre choix, vos" + spaces(9) +
                     "coordonn\xE9" "es personnelles, que celle si puisse" + spaces(12) +
                     "vous contacter tr\xE9s prochainement",
                 {1080, 120, 3375, 975}, 1),
       },
       3782},
  };
  return windows;
}

// The parameter is an index into expectedWindows(), so a test that fails names one window. The
// layout is read afresh on each call to read().
class EmbeddedLayout : public ::testing::TestWithParam<std::size_t> {
 protected:
  const ExpectedWindow& expected() const { return expectedWindows()[GetParam()]; }
  std::span<const std::uint8_t> bytes() const { return expected().layout(); }
  // A refused layout is recorded as a failure and an empty description is returned, so the caller
  // goes on to fail its own comparisons instead of taking the value of an error. ASSERT can't be
  // used here because it needs a function that returns void.
  WindowDescription read() const {
    LayoutResult result = readLayout(bytes());
    if (!result.ok()) ADD_FAILURE() << result.error().message();
    return result.ok() ? std::move(result).value() : WindowDescription{};
  }
};

TEST_P(EmbeddedLayout, WindowSettingsAreAsStored) {
  const WindowDescription window = read();
  const ExpectedWindow& want = expected();
  EXPECT_EQ(window.name, want.name);
  EXPECT_EQ(window.caption, "Solvendra");
  EXPECT_EQ(window.linkTopic, want.name);
  EXPECT_EQ(window.client, want.client);
  // The codes are optionals compared with plain values. An unset optional equals no value, so a
  // code that was not read fails here without being dereferenced.
  EXPECT_EQ(window.code19, (FourBytes{0x01, 0x00, 0x42, 0x00}));
  EXPECT_EQ(window.code23, (FourBytes{0xFF, 0xFF, 0xFF, 0xFF}));
  // hasControlBox() is checked against the same flag as the two codes, which ties them together:
  // both unset gives a control box, both stored as 0 gives none.
  if (want.controlBox) {
    EXPECT_FALSE(window.code28.has_value());
    EXPECT_FALSE(window.code32.has_value());
  } else {
    EXPECT_EQ(window.code28, std::uint8_t{0});
    EXPECT_EQ(window.code32, std::uint8_t{0});
  }
  EXPECT_EQ(window.hasControlBox(), want.controlBox);
  EXPECT_EQ(window.classId, *want.classId);
}

TEST_P(EmbeddedLayout, ControlsComeInStackingOrderWithTheirValues) {
  const WindowDescription window = read();
  const std::vector<ExpectedControl>& want = expected().controls;
  // Fatal, because the loop below uses one index for both lists.
  ASSERT_EQ(window.controls.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    const ControlDescription& control = window.controls[i];
    SCOPED_TRACE(want[i].name);
    // Index 0 belongs to the window's own block, so the first control has index 1.
    EXPECT_EQ(control.index, i + 1);
    EXPECT_EQ(control.name, want[i].name);
    EXPECT_EQ(control.kind, want[i].kind);
    EXPECT_EQ(control.caption, want[i].caption);
    EXPECT_EQ(control.rect, want[i].rect);
    EXPECT_EQ(control.tabIndex, want[i].tabIndex);
    EXPECT_EQ(control.visible, want[i].visible);
    // Fatal, because the picture box branch dereferences both optionals.
    ASSERT_EQ(control.picture.has_value(), want[i].picture.has_value());
    if (control.kind == ControlKind::PictureBox) {
      EXPECT_EQ(control.picture->format, want[i].picture->format);
      EXPECT_EQ(control.picture->bytes.size(), want[i].picture->size);
      EXPECT_EQ(control.code1A, (FourBytes{0x01, 0x00, 0x42, 0x00}));
    } else {
      EXPECT_FALSE(control.code1A.has_value());
    }
    // Form3 holds the one timer of the table, so its values stand here as constants and not as
    // fields of ExpectedControl.
    if (control.kind == ControlKind::Timer) {
      EXPECT_EQ(control.interval, 50u);
      EXPECT_EQ(control.code07, 3840);
      EXPECT_EQ(control.code08, 6240);
    } else {
      EXPECT_FALSE(control.interval.has_value());
      EXPECT_FALSE(control.code07.has_value());
      EXPECT_FALSE(control.code08.has_value());
    }
    // Compares addresses, not contents: findControl must hand out the element inside this
    // description's own list.
    EXPECT_EQ(window.findControl(want[i].name), &control);
  }
}

TEST_P(EmbeddedLayout, TabIndexesRunWithoutGapsOrRepeats) {
  const WindowDescription window = read();
  std::vector<std::uint16_t> tabIndexes;
  for (const ControlDescription& control : window.controls) {
    if (control.tabIndex) tabIndexes.push_back(*control.tabIndex);
  }
  std::sort(tabIndexes.begin(), tabIndexes.end());
  // After sorting, place i must hold i, which catches gaps and repeats alike: 0, 1, 1, 3 fails at
  // place 2. Form3 has 13 controls but runs from 0 to 11, since its timer has no tab index.
  for (std::size_t i = 0; i < tabIndexes.size(); ++i) EXPECT_EQ(tabIndexes[i], i);
}

TEST_P(EmbeddedLayout, PicturesAreCompleteFilesViewedInPlace) {
  const WindowDescription window = read();
  const std::span<const std::uint8_t> layout = bytes();
  std::size_t imageBytes = 0;
  for (const ControlDescription& control : window.controls) {
    if (!control.picture) continue;
    SCOPED_TRACE(control.name);
    const std::span<const std::uint8_t> image = control.picture->bytes;
    imageBytes += image.size();
    // The description views the layout's own bytes: no copy.
    EXPECT_GE(image.data(), layout.data());
    // The end is compared as well as the start, so that a size that is too large can't reach past
    // the layout.
    EXPECT_LE(image.data() + image.size(), layout.data() + layout.size());
    // The wrapper just before the image: blob size m = k + 8, the tag, the image size k.
    const std::size_t at = static_cast<std::size_t>(image.data() - layout.data());
    // For Form5's 3782-byte bitmap the fields read 3790, the tag and 3782. They are found by
    // stepping back from the image, which works only because the view points into the layout.
    EXPECT_EQ(storedU32(layout, at - 12), image.size() + 8);
    EXPECT_EQ(storedU32(layout, at - 8), 0x0000746Cu);
    EXPECT_EQ(storedU32(layout, at - 4), image.size());
    if (control.picture->format == ImageFormat::Bitmap) {
      EXPECT_EQ(image[0], 'B');
      EXPECT_EQ(image[1], 'M');
      // A bitmap file repeats its own length at offset 2, which gives a second witness for the
      // size in the wrapper.
      EXPECT_EQ(storedU32(image, 2), image.size());
    } else {
      EXPECT_EQ(image[0], 0xFF);
      EXPECT_EQ(image[1], 0xD8);
      EXPECT_EQ(image[image.size() - 2], 0xFF);
      EXPECT_EQ(image[image.size() - 1], 0xD9);
    }
  }
  // The sum would come out short if a picture were lost or cut, even where the checks inside the
  // loop hold for the pictures that remain.
  EXPECT_EQ(imageBytes, expected().imageBytes);
}

TEST_P(EmbeddedLayout, StructureMatchesTheSizesTable) {
  const std::span<const std::uint8_t> layout = bytes();
  const std::size_t controls = expected().controls.size();
  // The header and the body size take bytes 0 to 92 and the closing FF 02 04 takes three more, so
  // from 96 bytes on the fixed offsets read below are in range.
  ASSERT_GE(layout.size(), 96u);
  EXPECT_EQ(layout[4], controls);
  // The body size counts from its own first byte at offset 89 to the layout's end.
  EXPECT_EQ(89 + storedU32(layout, 89), layout.size());
  const testing::LayoutWalk walk = walkLayout(layout);
  EXPECT_EQ(walk.blocks.size(), controls + 1);
  // One 01 after the window, a 03 between neighbouring controls, then 02 and 04. With three
  // controls that makes 1 + 2 + 2 = 5, which is controls + 2.
  EXPECT_EQ(walk.markerBytes, controls + 2);
  std::size_t blockBytes = 0;
  for (const testing::BlockPlace& block : walk.blocks) {
    blockBytes += block.size;
    // Stepped over by their value types alone, the entries end at the end byte.
    const std::size_t entriesEnd = block.entries.empty() ? block.kindAt + 1 : block.entries.back().end;
    // In a block without entries the end byte must follow the kind byte directly, which is why
    // entriesEnd falls back to kindAt + 1.
    EXPECT_EQ(entriesEnd, block.endByte) << block.name;
    EXPECT_EQ(layout[block.endByte], 0xFF) << block.name;
  }
  // The same body size, built from its parts: its own 4 bytes, all blocks and the marker bytes.
  EXPECT_EQ(storedU32(layout, 89), 4 + blockBytes + controls + 2);
  EXPECT_EQ(layout[layout.size() - 3], 0xFF);
  EXPECT_EQ(layout[layout.size() - 2], 0x02);
  EXPECT_EQ(layout[layout.size() - 1], 0x04);
}

// The range is a literal 5, so a window added to expectedWindows() is tested only once this number
// is raised too.
INSTANTIATE_TEST_SUITE_P(AllWindows, EmbeddedLayout, ::testing::Range<std::size_t>(0, 5),
                         [](const ::testing::TestParamInfo<std::size_t>& param) {
                           return expectedWindows()[param.param].name;
                         });

TEST(EmbeddedLayouts, ShareTheWindowKindAndHoldTenDistinctClassAndInterfaceIds) {
  // Sets drop repeats, so the sizes show how many different ids there are: five windows with a
  // class id and an interface id each give 10 only if none is shared.
  std::set<Guid> perClass;
  std::set<Guid> kinds;
  for (const ExpectedWindow& want : expectedWindows()) {
    const LayoutResult result = readLayout(want.layout());
    ASSERT_TRUE(result.ok()) << result.error().message();
    perClass.insert(result.value().classId);
    perClass.insert(result.value().interfaceId);
    kinds.insert(result.value().kindId);
  }
  EXPECT_EQ(perClass.size(), 10u);
  // Fatal, because the next line dereferences the first element.
  ASSERT_EQ(kinds.size(), 1u);
  EXPECT_EQ(perClass.count(*kinds.begin()), 0u);
}

TEST(EmbeddedLayouts, Form3BodyNeedsItsThirtyTwoBits) {
  // Form3's images alone take 734450 bytes, so a reader that took only the low 16 bits of the body
  // size would get a wrong length.
  EXPECT_GT(storedU32(screens::form3Layout(), 89), 65535u);
}

TEST(EmbeddedLayouts, Form5WindowBlockIsFourBytesShorterWithoutThePair) {
  // Offset 93 is where the window's block starts with its size. The two blocks can be compared
  // because their names, captions and link topics have equal lengths; what differs is the codes
  // 0x28 and 0x32, each one code byte and one value byte.
  const std::uint32_t form4Window = storedU32(screens::form4Layout(), 93);
  const std::uint32_t form5Window = storedU32(screens::form5Layout(), 93);
  EXPECT_EQ(form5Window + 4, form4Window);
}

TEST(EmbeddedLayouts, LongClosingMessageHasASixteenBitLength) {
  const std::span<const std::uint8_t> layout = screens::form5Layout();
  const LayoutResult result = readLayout(layout);
  ASSERT_TRUE(result.ok()) << result.error().message();
  const std::string& caption = *result.value().findControl("Label1")->caption;
  // 257 is 0x0101, one of the lengths that no longer fit in a single byte; a reader that took only
  // the low byte would return one character.
  ASSERT_EQ(caption.size(), 257u);
  EXPECT_EQ(caption.find_first_not_of(' '), 18u);
  // Copied to unsigned bytes before the search. Where char is signed, \xE9 would compare as -23
  // against the layout's 233 and the caption would never be found.
  const std::vector<std::uint8_t> stored(caption.begin(), caption.end());
  const auto found = std::search(layout.begin(), layout.end(), stored.begin(), stored.end());
  ASSERT_NE(found, layout.end());
  // The two length bytes just before the text, then the zero byte just after it, which the length
  // does not count.
  EXPECT_EQ(*(found - 2), 0x01);
  EXPECT_EQ(*(found - 1), 0x01);
  EXPECT_EQ(*(found + 257), 0x00);
}

// The example block of the format: Command1 on Form1, 56 bytes, right after
// the window's block and its marker 01.
TEST(EmbeddedLayouts, Form1Command1BlockComesOutByteForByte) {
  // Size 56, index 1, name length 8, the name and its zero byte, kind 4. Then code 0x01 with a
  // 22-byte caption, code 0x04 with the rectangle (28 05 is 1320, C0 03 is 960), code 0x11 with
  // tab index 2, and the end byte FF.
  const std::vector<std::uint8_t> block = {
      0x38, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00, 'C', 'o', 'm', 'm', 'a', 'n', 'd', '1', 0x00, 0x04,
      0x01, 0x16, 0x00, 'C', 'l', 'i', 'q', 'u', 'e', 'z', ' ', 'p', 'o', 'u', 'r', ' ', 'c', 'o', 'n', 't', 'i', 'n',
      'u', 'e', 'r', 0x00, 0x04, 0x28, 0x05, 0xC0, 0x03, 0x17, 0x07, 0xEF, 0x01, 0x11, 0x02, 0x00, 0xFF};
  ASSERT_EQ(block.size(), 56u);
  const std::span<const std::uint8_t> layout = screens::form1Layout();
  // The window's block starts at 93 and its size counts the size field itself, so adding the size
  // lands on the marker and one more byte on the first control's block.
  const std::size_t start = 93 + storedU32(layout, 93) + 1;
  EXPECT_EQ(layout[start - 1], 0x01);
  ASSERT_LE(start + block.size(), layout.size());
  EXPECT_EQ(std::vector<std::uint8_t>(layout.begin() + static_cast<std::ptrdiff_t>(start),
                                      layout.begin() + static_cast<std::ptrdiff_t>(start + block.size())),
            block);
}

}  // namespace
}  // namespace quastrum::forms
