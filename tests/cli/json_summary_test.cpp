// The JSON of splicer-cli --json: strings, times and the document's layout.
#include "cli/json_summary.h"

#include <gtest/gtest.h>

#include <string>

#include "join/status.h"

namespace {

// Inputs are C++ literals, so each backslash of the expected JSON is doubled here: a quote must
// come out as two characters, backslash and quote.
TEST(JsonSummaryTest, StringsEscapeQuotesBackslashesAndControlCharacters) {
  EXPECT_EQ(JsonString(""), "\"\"");
  EXPECT_EQ(JsonString("plain text"), "\"plain text\"");
  EXPECT_EQ(JsonString("say \"hi\""), "\"say \\\"hi\\\"\"");
  EXPECT_EQ(JsonString("C:\\data\\a.05o"), "\"C:\\\\data\\\\a.05o\"");
  EXPECT_EQ(JsonString("a\tb\nc\rd\be\ff"), "\"a\\tb\\nc\\rd\\be\\ff\"");
  // The length 13 is needed because a plain literal would end at the NUL. The blank after \x01
  // also matters: without it the compiler would read the e of esc as another hex digit.
  EXPECT_EQ(JsonString(std::string("nul\0one\x01 esc\x1b", 13)), "\"nul\\u0000one\\u0001 esc\\u001b\"");
  // JSON requires escapes only for quotes, backslashes and characters below U+0020, so the slash
  // and 0x7F stay as they are.
  EXPECT_EQ(JsonString("slash / and del \x7f"), "\"slash / and del \x7f\"");
}

TEST(JsonSummaryTest, Utf8PassesThroughAndStrayBytesBecomeTheReplacementCharacter) {
  EXPECT_EQ(JsonString("Zürich Αθήνα 東京 \xF0\x9F\x9B\xB0"), "\"Zürich Αθήνα 東京 \xF0\x9F\x9B\xB0\"");
  // A Latin-1 byte, a cut-off sequence, an overlong form, a surrogate, past U+10FFFF.
  EXPECT_EQ(JsonString("Z\xFCrich"), "\"Z\\ufffdrich\"");
  // One replacement is written per bad byte, not per broken sequence: the two bytes left of a
  // three-byte character give two.
  EXPECT_EQ(JsonString("end \xE6\x9D"), "\"end \\ufffd\\ufffd\"");
  EXPECT_EQ(JsonString("\xC0\xAF"), "\"\\ufffd\\ufffd\"");
  EXPECT_EQ(JsonString("\xED\xA0\x80"), "\"\\ufffd\\ufffd\\ufffd\"");
  // These bytes would decode to U+110000, one past the last code point, so all four are replaced
  // singly.
  EXPECT_EQ(JsonString("\xF4\x90\x80\x80"), "\"\\ufffd\\ufffd\\ufffd\\ufffd\"");
}

TEST(JsonSummaryTest, TimesAreIso8601WithAFractionOnlyWhenThereIsOne) {
  EXPECT_EQ(JsonTime(GPSTime(2026, 12, 17, 1, 0, 0.0)), "2026-12-17T01:00:00Z");
  EXPECT_EQ(JsonTime(GPSTime(2005, 4, 2, 23, 59, 30.5)), "2005-04-02T23:59:30.5Z");
  // The zeros after the point must survive while trailing ones are dropped: 0.005 gives .005, and
  // 30.5 above gives .5.
  EXPECT_EQ(JsonTime(GPSTime(2005, 4, 2, 0, 0, 0.005)), "2005-04-02T00:00:00.005Z");
}

TEST(JsonSummaryTest, StatusNames) {
  EXPECT_EQ(JsonStatusName(JOIN_DONE), "joined");
  EXPECT_EQ(JsonStatusName(JOIN_OVERLAP), "overlap");
  EXPECT_EQ(JsonStatusName(JOIN_GAP), "gap");
  EXPECT_EQ(JsonStatusName(JOIN_RECEIVER_TYPE), "receiver-type");
  EXPECT_EQ(JsonStatusName(JOIN_CAPABILITIES), "capabilities");
  EXPECT_EQ(JsonStatusName(JOIN_NAV_VERSION), "nav-version");
  EXPECT_EQ(JsonStatusName(JOIN_CHAN_VERSION), "chan-version");
  EXPECT_EQ(JsonStatusName(JOIN_IO_ERROR), "io-error");
  EXPECT_EQ(JsonStatusName(JOIN_LEFT_OUT), "left-out");
  // 8 must differ from every constant above, since it checks the fallback name for an unlisted
  // status.
  EXPECT_EQ(JsonStatusName(8), "failed");
}

TEST(JsonSummaryTest, TheDocumentListsEveryMemberAndUnknownTimesAsNull) {
  JsonSummary summary;
  summary.status = "gap";
  summary.exit = 3;
  summary.message = "Files are more than 120 seconds apart, cannot join";
  summary.detail = "BSITEA.001: cannot be read";
  // A default-constructed GPSTime marks an unknown time and is written as null, whereas the empty
  // form of the next input drops its member altogether.
  summary.inputs.push_back(JsonInput{"/d/BSITEA.001", GPSTime(), GPSTime(), "B-file"});
  summary.inputs.push_back(JsonInput{"/d/BSITEB.001", GPSTime(2005, 3, 24, 0, 20, 0.0),
                                     GPSTime(2005, 3, 24, 0, 39, 30.0), ""});
  summary.skipped.push_back(JsonSkipped{"/d/x.05o", "not found"});
  summary.notices = {"one", "two"};
  // The whole text is compared because layout counts: Member in real_day_test.cpp finds the end of
  // a list by its closing bracket indented two blanks, and recognises an empty one, like outputs
  // here, by [] on the same line.
  EXPECT_EQ(JsonDocument(summary),
            "{\n"
            "  \"status\": \"gap\",\n"
            "  \"exit\": 3,\n"
            "  \"message\": \"Files are more than 120 seconds apart, cannot join\",\n"
            "  \"detail\": \"BSITEA.001: cannot be read\",\n"
            "  \"inputs\": [\n"
            "    {\"path\": \"/d/BSITEA.001\", \"first\": null, \"last\": null, \"form\": \"B-file\"},\n"
            "    {\"path\": \"/d/BSITEB.001\", \"first\": \"2005-03-24T00:20:00Z\", \"last\": \"2005-03-24T00:39:30Z\"}\n"
            "  ],\n"
            "  \"skipped\": [\n"
            "    {\"path\": \"/d/x.05o\", \"reason\": \"not found\"}\n"
            "  ],\n"
            "  \"outputs\": [],\n"
            "  \"notices\": [\n"
            "    \"one\",\n"
            "    \"two\"\n"
            "  ]\n"
            "}\n");
}

}  // namespace
