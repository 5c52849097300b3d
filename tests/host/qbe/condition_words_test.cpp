// Filters said in words, and the refusals said in place, as the assistant shows them.
#include "host/qbe/condition_words.h"

#include <gtest/gtest.h>

namespace {

using host::data::FieldDef;
using host::data::FieldType;
using namespace host::qbe;

// Puts filter texts through describeFilter and compares what comes back: a sentence for a filter
// that is understood, or an error code, column and refusal text for one that is not. The field
// definitions here decide how the same syntax is read, since a date field makes "greater or equal"
// read as "on or after" while a number field makes it "at least". Each test walks a table of cases
// and prints the filter on failure. Thousands grouping is checked separately through
// groupedNumber.
const FieldDef Name {"Name", FieldType::Alpha, 40};
const FieldDef Total {"Total", FieldType::Number, 0};
const FieldDef Placed {"Placed", FieldType::Date, 0};
const FieldDef Title {"Title", FieldType::Alpha, 40};

TEST(ConditionWords, SayWhatEachKindOfConditionKeeps)
{
    struct Case {
        const char* filter;
        // Held by reference, so the field must outlive the case table; the namespace constants
        // above do.
        const FieldDef& field;
        const char* words;
    } cases[] = {
        {"Rock", Name, "Name equals Rock"},
        {"=Rock", Name, "Name equals Rock"},
        {"S..", Name, "Name starts with S"},
        {"..s", Name, "Name ends with s"},
        {"..ock..", Name, "Name contains ock"},
        {"J@nes", Name, "Name matches J@nes (.. any characters, @ one, any case)"},
        {"not S..", Name, "Name does not start with S"},
        {"blank", Name, "Name is blank"},
        {"not blank", Name, "Name is not blank"},
        {"<>Rock", Name, "Name is not Rock (blanks are kept by <>)"},
        {"not Rock", Name, "Name is not Rock (blanks are kept by not)"},
        {"> 5, <= 10", Total, "Total greater than 5 and at most 10"},
        {"<2 or >=100", Total, "Total less than 2 or at least 100"},
        {"like Jon", Name, "Name sounds like Jon"},
        {"Rock or Jazz", Name, "Name equals Rock or Jazz"},
        {"Rock or Jazz or Blues", Name, "Name equals any of 3 values"},
        {">= 1/1/2021", Placed, "Placed on or after 1/1/2021"},
        {"<today-7", Placed, "Placed before today - 7 days"},
        {"today", Placed, "Placed equals today"},
        {"_A1, Rock", Name, "Name equals Rock, linked by _A1"},
        {"_A1", Name, "Name is linked by _A1"},
        {"", Name, ""},
    };
    for (const auto& c : cases) {
        const FilterMeaning meaning = describeFilter(c.filter, c.field);
        EXPECT_FALSE(meaning.error) << c.filter << ": " << meaning.errorWords;
        EXPECT_EQ(meaning.words, c.words) << c.filter;
        EXPECT_FALSE(meaning.isCalc) << c.filter;
    }
}

TEST(ConditionWords, SaySummariesWithTheFieldsTheyGroupBy)
{
    struct Case {
        const char* filter;
        const FieldDef& field;
        // The grouping fields are handed to describeFilter beside the filter, because the filter
        // text does not name them. With "calc count" on Title and {"Artist"} the sentence gains
        // "per Artist"; with an empty list that part is left out. The "per INVOICE.DB" written
        // inside a filter is separate and comes out as "each INVOICE.DB row once".
        std::vector<std::string> groups;
        const char* words;
    } cases[] = {
        {"calc count", Title, {"Artist"}, "count of Title per Artist"},
        {"calc count all", Title, {}, "count of Title, every value"},
        {"calc sum, > 100", Total, {"BillingCountry", "BillingCity"},
            "sum of Total per BillingCountry, BillingCity, groups kept where greater than "
            "100"},
        {"calc average as Mean", Total, {}, "average of Total as Mean"},
        {"calc sum per INVOICE.DB", Total, {"BillingCountry"},
            "sum of Total per BillingCountry, each INVOICE.DB row once"},
    };
    for (const auto& c : cases) {
        const FilterMeaning meaning = describeFilter(c.filter, c.field, c.groups);
        EXPECT_FALSE(meaning.error) << c.filter << ": " << meaning.errorWords;
        EXPECT_EQ(meaning.words, c.words) << c.filter;
        EXPECT_TRUE(meaning.isCalc) << c.filter;
    }
}

TEST(ConditionWords, SayTheEnginesRefusalInPlace)
{
    struct Case {
        const char* filter;
        const FieldDef& field;
        ErrorCode code;
        // Counted from 1 within the filter. In ">5, abc" the refused operand starts at the fifth
        // character, so the case expects 5, not the start of the whole condition. In "> and <" the
        // column is 3 because "and <" is taken as the operand of ">".
        int column;
        const char* words;
    } cases[] = {
        {"13/45/2020", Placed, ErrorCode::NoSuchDate, 1, "a date is needed here: 13/45/2020"},
        {"> 2/30/2021", Placed, ErrorCode::NoSuchDate, 3, "a date is needed here: 2/30/2021"},
        {">5, abc", Total, ErrorCode::TypeMismatch, 5, "a number is needed here: abc"},
        {"calc sum", Title, ErrorCode::TypeMismatch, 1,
            "Type mismatch in expression. calc sum needs a number field; Title is A40."},
        {"\"Rock", Name, ErrorCode::MissingQuote, 1, nullptr},
        {"> and <", Total, ErrorCode::TypeMismatch, 3, "a number is needed here: and <"},
        {"Rock,", Name, ErrorCode::ExpressionSyntax, 0,
            "Syntax error in expression. Expected a condition between the commas."},
    };
    for (const auto& c : cases) {
        const FilterMeaning meaning = describeFilter(c.filter, c.field);
        EXPECT_EQ(meaning.error.code, c.code) << c.filter << ": " << meaning.errorWords;
        // Zero marks a case whose column is not checked, as for "Rock,"; it is not an expected
        // position.
        if (c.column > 0) {
            EXPECT_EQ(meaning.error.column, c.column) << c.filter;
        }
        // A null text leaves the exact wording open, as for the missing quote; the check below
        // still demands some message.
        if (c.words) {
            EXPECT_EQ(meaning.errorWords, c.words) << c.filter;
        }
        EXPECT_FALSE(meaning.errorWords.empty()) << c.filter;
        // A refused filter must not also yield a description, or a half-understood condition could
        // be shown beside its error.
        EXPECT_TRUE(meaning.words.empty()) << c.filter;
    }
}

TEST(ConditionWords, GroupNumbersByThousands)
{
    EXPECT_EQ(groupedNumber(0), "0");
    EXPECT_EQ(groupedNumber(999), "999");
    EXPECT_EQ(groupedNumber(3503), "3,503");
    EXPECT_EQ(groupedNumber(10000000), "10,000,000");
    // The sign must not count as a digit when the commas are placed.
    EXPECT_EQ(groupedNumber(-1234), "-1,234");
}

} // namespace
