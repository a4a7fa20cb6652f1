// 8-bit text of metafile text records in the character sets that iconv reads: each byte
// sequence against the character that the Windows code page's published mapping gives it, and
// the per-byte advances of a record turned into per-character ones.
#include <gtest/gtest.h>

#include <string>

#include "platform/metafile/metafile_reader.h"
#include "platform/metafile/support/recording_canvas.h"
#include "platform/metafile/text_encoding.h"
#include "support/metafile_builder.h"

namespace {

using metafile::DecodeTextWithSpans;

struct Case {
    const char* name;
    uint8_t charSet;
    std::string bytes;
    std::u16string text;
    std::vector<uint8_t> bytesPerUnit;
};

// Characters from the code pages' mapping tables (cp932, cp936, cp949, cp950, cp1255, cp1256,
// cp1258, cp874; Johab from KS X 1001 annex 3). Bytes a page leaves undefined, and a lead byte
// that the text ends after, each become one U+FFFD.
const Case kCases[] = {
    {"ShiftJis",
     128,
     "A\x82\xA0"
     "B",
     u"A\u3042B",
     {1, 2, 1}},
    {"ShiftJisHalfWidthKatakana", 128, "\xB1", u"\uFF71", {1}},
    {"ShiftJisLeadByteAtTheEnd", 128, "A\x82", u"A\uFFFD", {1, 1}},
    {"Hangul", 129, "\xB0\xA1", u"\uAC00", {2}},
    {"Johab", 130, "\x88\x61", u"\uAC00", {2}},
    {"Gb2312",
     134,
     "\xC4\xE3"
     "a",
     u"\u4F60a",
     {2, 1}},
    {"Big5", 136, "\xA4\xA4", u"\u4E2D", {2}},
    {"Hebrew", 177, "\xE0\xF9", u"\u05D0\u05E9", {1, 1}},
    {"Arabic", 178, "\xC7\xE1", u"\u0627\u0644", {1, 1}},
    {"Vietnamese", 163, "\xC3\xD0", u"\u0102\u0110", {1, 1}},
    {"Thai",
     222,
     "\xA1\xDB"
     "x",
     u"\u0E01\uFFFDx",
     {1, 1, 1}},  // 0xDB is undefined in cp874
    // The hand-written Western table: 0x81 is undefined there too.
    {"WesternUndefinedByte", 0, "\x80\x81", u"\u20AC\uFFFD", {1, 1}},
};

class IconvText : public ::testing::TestWithParam<Case> {};

TEST_P(IconvText, GivesThePagesCharacterAndItsBytes) {
    const Case& c = GetParam();
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
    const auto decoded = DecodeTextWithSpans(bytes, c.charSet);
    EXPECT_EQ(decoded.text, QString::fromStdU16String(c.text));
    EXPECT_EQ(decoded.bytesPerUnit, c.bytesPerUnit);
}

INSTANTIATE_TEST_SUITE_P(CharSets, IconvText, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IconvText, ADoubleByteCharacterAdvancesByTheSumOfItsBytesAdvances) {
    // EXTTEXTOUTA gives one advance per byte of its string. "A", Hiragana A (two bytes), "B"
    // in Shift-JIS with advances 10, 6, 7, 10: the characters start at 0, 10 and 23.
    const uint8_t raw[] = {'A', 0x82, 0xA0, 'B'};
    const auto decoded = DecodeTextWithSpans(raw, 128);
    EXPECT_EQ(decoded.Advances({10, 6, 7, 10}), (std::vector<double>{10, 13, 10}));
    EXPECT_TRUE(decoded.Advances({10, 6, 7}).empty());  // not one per byte: the font's own

    // The same through a record: the run the player hands on has one advance per character.
    using namespace mftest;
    Bytes t;
    t.Rect(0, 0, 0, 0).U32(2).U32(0).U32(0);
    t.S32(4).S32(30).U32(4).U32(76).U32(0).Rect(0, 0, 0, 0).U32(80);
    t.U8('A').U8(0x82).U8(0xA0).U8('B').S32(10).S32(6).S32(7).S32(10);
    const auto bytes = EmfBuilder()
                           .Record(EMR_EXTCREATEFONTINDIRECTW, FontRecord(1, -20, u"Arial", 128))
                           .Select(1)
                           .Record(83, t)  // EMR_EXTTEXTOUTA
                           .Build();
    const auto info = metafile::ReadMetafileHeader(bytes);
    RecordingCanvas canvas;
    metafile::PlayMetafile(bytes, info, canvas, QRectF(0, 0, 48, 48), QRectF(0, 0, 48, 48));
    const auto texts = canvas.Of(Call::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text.text, QString::fromStdU16String(u"A\u3042B"));
    EXPECT_EQ(texts[0].text.advances, (std::vector<double>{10, 13, 10}));
}

// The Symbol font holds Greek letters and signs at the codes of Latin letters: Adobe's Symbol
// encoding puts alpha at 0x61, Omega at 0x57, the sign for all at 0x22, and Windows passes
// the same codes in the private use area as U+F0xx. Text in that font reaches the canvas as the
// file gives its codes, in either format and whatever the case of the face name; the canvas
// alone knows whether it draws them by code or as the characters they stand for.
TEST(SymbolFontText, IsHandedOnAsItsCodes) {
    using namespace mftest;
    for (const std::u16string& text : {std::u16string(u"aW\""), std::u16string(u"\uF061\uF057\u00E2")}) {
        const auto bytes = EmfBuilder()
                               .Record(EMR_EXTCREATEFONTINDIRECTW, FontRecord(1, -20, u"SYMBOL", 2))
                               .Select(1)
                               .Record(EMR_EXTTEXTOUTW, TextRecord(4, 30, text, {}))
                               .Build();
        RecordingCanvas canvas;
        metafile::PlayMetafile(bytes, metafile::ReadMetafileHeader(bytes), canvas, QRectF(0, 0, 48, 48),
                               QRectF(0, 0, 48, 48));
        const auto texts = canvas.Of(Call::Text);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text.text, QString::fromStdU16String(text));
    }
    // A placeable WMF: META_CREATEFONTINDIRECT with SYMBOL_CHARSET, then TEXTOUT of "a".
    Bytes font;
    font.U16(uint16_t(-20)).U16(0).U16(0).U16(0).U16(400).U8(0).U8(0).U8(0).U8(2).U32(0);
    for (char ch : std::string("Symbol")) font.U8(uint8_t(ch));
    font.U8(0).U8(0);
    WmfBuilder w;
    w.RecordBytes(0x02FB, font);
    w.Record(0x012D, {0});
    w.Record(0x0521, {1, int16_t('a'), 30, 4});  // TEXTOUT: length, string (padded), y, x
    RecordingCanvas canvas;
    const auto wmf = w.Build();
    metafile::PlayMetafile(wmf, metafile::ReadMetafileHeader(wmf), canvas, QRectF(0, 0, 48, 48),
                           QRectF(0, 0, 48, 48));
    const auto texts = canvas.Of(Call::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text.text, QStringLiteral("a"));
}

// What the codes are drawn as: the characters they stand for in a text face, the codes
// themselves (their low byte where given as U+F0xx) in a face of the Symbol font's encoding.
// 0xE2..0xE4 are the sans-serif registered, copyright and trade mark signs, which stand for the
// same characters as the serif ones at 0xD2..0xD4 and must stay apart by code. A character no
// code stands for stays as it is; one that a code stands for becomes that code.
TEST(SymbolFontText, CodesStandForTheCharactersOfTheirGlyphs) {
    struct Case {
        std::u16string given;
        std::u16string characters;
        std::u16string codes;
    };
    const Case cases[] = {
        {u"aW\"", u"\u03B1\u03A9\u2200", u"aW\""},
        {u"\uF061\uF057", u"\u03B1\u03A9", u"aW"},
        {u"\u00D2\u00E2\uF0E3", u"\u00AE\u00AE\u00A9", u"\u00D2\u00E2\u00E3"},
        {u"\u03B1\u4E2D", u"\u03B1\u4E2D", u"a\u4E2D"},
    };
    for (const Case& c : cases) {
        const QString given = QString::fromStdU16String(c.given);
        EXPECT_EQ(metafile::SymbolFontToUnicode(given), QString::fromStdU16String(c.characters))
            << given.toStdString();
        EXPECT_EQ(metafile::SymbolFontCodes(given), QString::fromStdU16String(c.codes))
            << given.toStdString();
    }
    EXPECT_TRUE(metafile::IsSymbolFont(QStringLiteral("sYmBoL")));
    EXPECT_FALSE(metafile::IsSymbolFont(QStringLiteral("Symbol Sans")));
}

// A face that keeps the Symbol font's encoding is given the codes back: every code that stands
// for a character comes back as itself, except the sans-serif copies of the registered, copyright
// and trade mark signs (0xE2..0xE4), which come back as their serif codes; characters that no
// code stands for stay as they are.
TEST(SymbolFontText, GoesBackToItsCodes) {
    for (char16_t code = 0x20; code <= 0xFF; ++code) {
        const QString shown = metafile::SymbolFontToUnicode(QString(QChar(code)));
        if (shown == QString(QChar(code)) && code > 0x7E) continue;  // no character there
        const char16_t back = code >= 0xE2 && code <= 0xE4 ? char16_t(code - 0x10) : code;
        EXPECT_EQ(metafile::UnicodeToSymbolFont(shown), QString(QChar(back))) << int(code);
    }
    EXPECT_EQ(metafile::UnicodeToSymbolFont(QStringLiteral("\u4E2D")), QStringLiteral("\u4E2D"));
}

}  // namespace
