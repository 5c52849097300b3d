// The rules under the matching: case folding beyond ASCII, sound codes, and values
// read as numbers, dates and times.
#include "host/base/text_fold.h"
#include "host/qbe/literals.h"

#include <gtest/gtest.h>

namespace {

using namespace host::qbe;

// Checks the text functions through tables of inputs and expected results: case folding, sound
// codes, and the parsers of dates, times and numbers. None of them needs a session or a table
// file. The date and time parsers return a status and write normalized text through their second
// argument, while the number parser returns a value that is empty when the text is no number.
TEST(QbeTextRules, FoldsLatinGreekAndCyrillicLetters)
{
    // Signs without case, ß and the Turkish İ and ı stay as they are. So do bytes that are not
    // valid UTF-8, such as \xff or a \xc3 with nothing after it.
    struct Case {
        const char* text;
        const char* folded;
    } cases[] = {
        {"ABC xyz", "abc xyz"},
        {"ÀÉÎÕÜÇÑ", "àéîõüçñ"},
        {"ĀĞŁŒŽŸ", "āğłœžÿ"},
        {"×÷ß", "×÷ß"},
        {"İı", "İı"},
        {"ΑΒΓ ДЖ Ё", "αβγ дж ё"},
        {"a\xff\xc3", "a\xff\xc3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host::foldCase(c.text), c.folded) << c.text;
}

TEST(QbeTextRules, SoundexCodesFollowTheAmericanRules)
{
    // In Ashcraft the s and the c share code 2 and the h does not part them, so they count once:
    // A, 2, 6, 1. In Tymczak the vowel does part z and k, which gives 2 twice. Text without
    // letters has no code.
    struct Case {
        const char* text;
        const char* code;
    } cases[] = {
        {"Robert", "R163"},
        {"Rupert", "R163"},
        {"Ashcraft", "A261"},
        {"Tymczak", "T522"},
        {"Pfister", "P236"},
        {"Honeyman", "H555"},
        {"Lee", "L000"},
        {"Gonçalves", "G524"},
        {"Émile", "E540"},
        {"smith", "S530"},
        {"", ""},
        {"1234", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host::soundex(c.text), c.code) << c.text;
}

TEST(QbeTextRules, ReadsDatesTimesAndNumbers)
{
    // NotADate is for the wrong shape, NoSuchDate for the right shape with an impossible day or
    // month. Two-digit years turn between 49, read as 2049, and 50, read as 1950.
    struct DateCase {
        const char* text;
        DateParse result;
        const char* iso;
    } dates[] = {
        {"1/5/2021", DateParse::Ok, "2021-01-05"},
        {"12/31/99", DateParse::Ok, "1999-12-31"},
        {"1/1/49", DateParse::Ok, "2049-01-01"},
        {"1/1/50", DateParse::Ok, "1950-01-01"},
        {"2020-02-29", DateParse::Ok, "2020-02-29"},
        {"2/29/2021", DateParse::NoSuchDate, ""},
        {"2021-13-01", DateParse::NoSuchDate, ""},
        {"4/31/2021", DateParse::NoSuchDate, ""},
        {"1/1/202", DateParse::NotADate, ""},
        {"2021/01/05", DateParse::NotADate, ""},
        {"soon", DateParse::NotADate, ""},
    };
    for (const auto& c : dates) {
        std::string iso;
        EXPECT_EQ(parseDate(c.text, iso), c.result) << c.text;
        if (c.result == DateParse::Ok) {
            EXPECT_EQ(iso, c.iso) << c.text;
        }
    }
    std::string time;
    EXPECT_EQ(parseTime("8:05", time), DateParse::Ok);
    EXPECT_EQ(time, "08:05:00");
    EXPECT_EQ(parseTime("24:00", time), DateParse::NoSuchDate);
    EXPECT_EQ(parseTime("8", time), DateParse::NotADate);

    EXPECT_EQ(parseNumber("42")->kind(), host::data::Value::Kind::Integer);
    EXPECT_EQ(parseNumber("-1.5")->number(), -1.5);
    EXPECT_EQ(parseNumber(".5")->number(), 0.5);
    EXPECT_EQ(parseNumber("1e3")->number(), 1000.0);
    // Too large for a 64-bit integer, so it is read as a Number instead of being refused.
    EXPECT_EQ(parseNumber("99999999999999999999")->kind(), host::data::Value::Kind::Number);
    for (const char* bad : {"", "-", "1.2.3", "1,5", "5..", "1e", "0x10"})
        EXPECT_FALSE(parseNumber(bad)) << bad;
}

} // namespace
