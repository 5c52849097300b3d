// The letters the host underlines for Alt accelerators: in a control's own text, else in
// the nearest label beside it; none for names that are no Alt accelerators.
#include "host/ui/mnemonics.h"
#include "tests/host/ui/runtime_fixture.h"
#include "tests/support/tables.h"

#include <gtest/gtest.h>

using namespace host::ui;

namespace {

// The first test builds a form from labels, fields, buttons and a table frame, asks
// underlinedLetters for the form's letters and compares the whole result with a map of marked
// texts. A helper turns an object and a code point index into text with a bracketed letter, so a
// wrong index shows up as readable text. The second test calls mnemonicIndex directly, without a
// form. Both count positions in code points, not bytes, and that unit has to stay the same in the
// helper and the code under test.
class MnemonicsTest : public RuntimeFixture { };

/// The object's shown text with the underlined letter in brackets ("[Q]uery").
std::string marked(const Control& object, std::size_t at)
{
    const std::string& text = shownText(object);
    std::string out;
    std::size_t codePoint = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A byte whose top two bits are 10 continues a UTF-8 character; any other byte starts one.
        // In "éclair" the c is byte 2 but code point 1, so index 1 gives "é[c]lair".
        const bool starts = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        if (starts && codePoint == at)
            out += '[';
        out += text[i];
        const bool ends
            = i + 1 == text.size() || (static_cast<unsigned char>(text[i + 1]) & 0xC0) != 0x80;
        if (starts && ends && codePoint == at)
            out += ']';
        // The count moves on only after a character's last byte, so all bytes of one character
        // compare against the same index.
        if (ends)
            ++codePoint;
    }
    return out;
}

} // namespace

TEST_F(MnemonicsTest, TheLetterShowsInTheControlsOwnTextElseInTheLabelBesideIt)
{
    testing_support::makeTable(session, ":WORK:ROWS.DB", {{"Filter", "A10"}}, {});
    define("A", [](Form& form) {
        Page& page = *form.page();
        page.addButton("AQ_QueryButton", {0, 0, 1000, 400}, "Query");
        // The upper-case L of "Links", not the l of "Multi".
        page.addButton("AL_LinkTablesButton", {0, 500, 3000, 400}, "Define Multi-Tables Links");
        page.addText("", {0, 1000, 600, 270}, "Table:");
        page.addDropDownField("AT_Description", {700, 1000, 2000, 270}, "AT_List");
        page.addText("", {4000, 900, 1500, 240}, "Source Fields:");
        page.addListField("AS_SourceBox", {4000, 1200, 1500, 1500}, "AS_Source");
        page.addField("AN_Name", {0, 3000, 3000, 400}).setCaption("Object Name:");
        page.addField("AH_HelpText", {0, 3500, 3000, 1500});
        page.addText("", {3100, 3600, 200, 1200}, "H\ne\nl\np");
        TableFrame& frame = page.addTableFrame("Rows", {0, 5200, 3000, 1000}, ":WORK:ROWS.DB");
        frame.addColumn("AI_Filter", "Filter", 1000, "Filter");
        // No label near enough, none with the letter, no Alt name: nothing underlined.
        page.addText("", {8000, 8000, 1000, 240}, "Zone");
        page.addField("AZ_Far", {0, 7000, 1000, 270});
        page.addButton("AK_Close", {0, 7500, 1000, 400}, "Close");
        page.addButton("CX_Exit", {2000, 7500, 1000, 400}, "Exit");
        page.addButton("VE_CloseButton", {4000, 7500, 1000, 400}, "Close");
    });
    auto form = open("A");
    ASSERT_TRUE(form);
    std::map<std::string, std::string> shown;
    // An object whose name starts with '#' is keyed by its shown text, which is how labels such as
    // "Table:" get into the map. front() needs a non-empty name.
    for (const auto& [object, at] : underlinedLetters(*form))
        shown[object->name().front() == '#' ? shownText(*object) : object->name()]
            = marked(*object, at);
    // The maps must be equal, so an object left out here must get no letter: AK_Close has no K in
    // "Close", and AH_HelpText appears only through the label that carries its H.
    const std::map<std::string, std::string> wanted {
        {"AQ_QueryButton", "[Q]uery"},
        {"AL_LinkTablesButton", "Define Multi-Tables [L]inks"},
        {"Table:", "[T]able:"},
        {"Source Fields:", "[S]ource Fields:"},
        {"AN_Name", "Object [N]ame:"},
        {"H\ne\nl\np", "[H]\ne\nl\np"},
        {"AI_Filter", "F[i]lter"},
    };
    EXPECT_EQ(shown, wanted);
}

TEST(Mnemonics, TheLetterIsTheFirstInUpperCaseElseTheFirstInEither)
{
    // npos stands for no match, which includes empty text. The letter is passed in upper case: 'I'
    // finds no capital in "Filter" and falls back to the small i at index 1.
    struct Case {
        const char* text;
        char letter;
        std::size_t at;
    } cases[] = {
        {"Query", 'Q', 0},
        {"Un-Link", 'U', 0},
        {"Filter", 'I', 1},
        {"éclair", 'C', 1}, // counted in code points
        {"Close", 'Z', std::string_view::npos},
        {"", 'A', std::string_view::npos},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(mnemonicIndex(c.text, c.letter), c.at);
    }
}
