// Editing at a caret: moves by character and word, selections, typing over them, the
// width that stops typing and pasting, erasing; positions count characters, not bytes.
#include "host/ui/text_edit.h"
#include "tests/host/ui/marked_caret.h"

#include <functional>
#include <gtest/gtest.h>

using host::ui::TextCaret;
using host::ui::TextEdit;

namespace {

/// The edit a text with its caret written in stands for (see markedCaret).
TextEdit parse(std::string_view marked)
{
    // The markers are taken out of the text and become positions: "a^bc|d" gives the text "abcd"
    // with the anchor at 1 and the caret at 3.
    std::string text;
    std::size_t characters = 0;
    TextCaret caret;
    // A separate flag is needed because an anchor of 0 is a real place: "^abc|" has its anchor
    // there, while "abc|" has none written.
    bool anchored = false;
    for (std::size_t i = 0; i < marked.size(); ++i) {
        const char c = marked[i];
        if (c == '|') {
            caret.position = characters;
        } else if (c == '^') {
            caret.anchor = characters;
            anchored = true;
        } else {
            text += c;
            // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so the two
            // bytes of "é" add one character. The markers are ASCII and cannot turn up inside a
            // longer character, which is why a scan by bytes is enough.
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
                ++characters;
        }
    }
    // Without a written anchor the selection is empty, which means both ends stand at the same
    // position. This has to wait for the end of the loop, when the caret is known.
    if (!anchored)
        caret.anchor = caret.position;
    return TextEdit(text, caret);
}

// Turns the result back into the notation that parse reads, so one string comparison checks text,
// caret and anchor together.
std::string marked(const TextEdit& edit)
{
    return markedCaret(edit.text(), edit.caret());
}

struct Case {
    const char* name;
    const char* before;
    // Works on the edit in place; whatever it returns is not looked at here.
    std::function<void(TextEdit&)> edit;
    const char* after;
};

// In each text "|" is the caret and "^" the other end of the selection. The bool passed to the
// moves says whether the anchor stays behind: from "abc|" a selecting move left gives "ab|c^", a
// plain one "ab|c". A width of 0 passed to insert sets no limit.
const Case cases[] = {
    {"left", "abc|", [](TextEdit& e) { e.moveLeft(false); }, "ab|c"},
    {"left stops at the start", "|abc", [](TextEdit& e) { e.moveLeft(false); }, "|abc"},
    {"right stops at the end", "abc|", [](TextEdit& e) { e.moveRight(false); }, "abc|"},
    {"left collapses a selection to its start", "a^bc|", [](TextEdit& e) { e.moveLeft(false); },
        "a|bc"},
    {"right collapses a selection to its end", "a|bc^", [](TextEdit& e) { e.moveRight(false); },
        "abc|"},
    {"shift left selects", "abc|", [](TextEdit& e) { e.moveLeft(true); }, "ab|c^"},
    {"shift left twice", "abc|",
        [](TextEdit& e) {
            // The anchor must stay at 3 through both moves while the caret goes from 3 to 2 to 1;
            // a second move that set the anchor anew would leave only "b" selected.
            e.moveLeft(true);
            e.moveLeft(true);
        },
        "a|bc^"},
    {"shift right shrinks a selection", "a|bc^", [](TextEdit& e) { e.moveRight(true); }, "ab|c^"},
    {"home selecting", "ab|c", [](TextEdit& e) { e.moveTo(0, true); }, "|ab^c"},
    {"word left from the end", "Paris or Rome|", [](TextEdit& e) { e.moveWordLeft(false); },
        "Paris or |Rome"},
    {"word left over blanks", "Paris or |Rome", [](TextEdit& e) { e.moveWordLeft(false); },
        "Paris |or Rome"},
    {"word right", "|Paris or Rome", [](TextEdit& e) { e.moveWordRight(false); }, "Paris |or Rome"},
    {"word right over punctuation", "a|b, c", [](TextEdit& e) { e.moveWordRight(false); },
        "ab|, c"},
    {"select all", "ab|c", [](TextEdit& e) { e.selectAll(); }, "^abc|"},
    {"word at a letter", "|Paris or Rome", [](TextEdit& e) { e.selectWordAt(10); },
        "Paris or ^Rome|"},
    {"word at its first letter", "|Paris or Rome", [](TextEdit& e) { e.selectWordAt(0); },
        "^Paris| or Rome"},
    {"blanks at a blank", "|a   b", [](TextEdit& e) { e.selectWordAt(2); }, "a^   |b"},
    {"word past the end", "|ab cd", [](TextEdit& e) { e.selectWordAt(9); }, "ab ^cd|"},
    {"accented letters belong to the word", "|Émile Zola", [](TextEdit& e) { e.selectWordAt(2); },
        "^Émile| Zola"},
    {"type in the middle", "ab|cd", [](TextEdit& e) { e.insert("X", 0); }, "abX|cd"},
    {"type over a selection", "a^bc|d", [](TextEdit& e) { e.insert("XY", 0); }, "aXY|d"},
    {"paste stops at its first line break", "ab|", [](TextEdit& e) { e.insert("cd\r\nef", 0); },
        "abcd|"},
    {"backspace at the caret", "ab|cd", [](TextEdit& e) { e.eraseBackward(); }, "a|cd"},
    {"backspace at the start", "|ab", [](TextEdit& e) { e.eraseBackward(); }, "|ab"},
    {"delete at the caret", "ab|cd", [](TextEdit& e) { e.eraseForward(); }, "ab|d"},
    {"delete at the end", "ab|", [](TextEdit& e) { e.eraseForward(); }, "ab|"},
    {"backspace removes a selection", "a^bc|d", [](TextEdit& e) { e.eraseBackward(); }, "a|d"},
    {"delete removes a selection", "a|bc^d", [](TextEdit& e) { e.eraseForward(); }, "a|d"},
    {"backspace takes a whole CJK character", "東京|都", [](TextEdit& e) { e.eraseBackward(); },
        "東|都"},
    {"delete takes a whole accented letter", "|éa", [](TextEdit& e) { e.eraseForward(); }, "|a"},
    {"right steps over a CJK character", "|東京", [](TextEdit& e) { e.moveRight(true); }, "^東|京"},
};

TEST(TextEdit, EditsAtTheCaret)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from its own edit, so no case depends on the ones before it.
        TextEdit edit = parse(c.before);
        c.edit(edit);
        EXPECT_EQ(marked(edit), c.after);
    }
}

TEST(TextEdit, TypingAndPastingStopAtTheWidthInCharacters)
{
    struct WidthCase {
        const char* name;
        const char* before;
        const char* typed;
        // Counts characters of the whole text, not of the typed part; 0 means no limit.
        std::size_t width;
        const char* after;
        // The expected return of insert: false as soon as any part of the typed text is left out,
        // even if the rest went in.
        bool whole;
    } widthCases[] = {
        {"room for all", "ab|", "cd", 4, "abcd|", true},
        {"cut to the room left", "ab|", "cde", 4, "abcd|", false},
        {"a full field takes nothing", "abcd|", "e", 4, "abcd|", false},
        {"a selection makes room", "a^bc|d", "XYZ", 4, "aXY|d", false},
        {"CJK characters count one each", "東|", "京都府", 3, "東京都|", false},
        {"no limit", "|", "0123456789", 0, "0123456789|", true},
    };
    for (const auto& c : widthCases) {
        SCOPED_TRACE(c.name);
        TextEdit edit = parse(c.before);
        // The selection goes before the room is measured: in "a^bc|d" with width 4, removing "bc"
        // leaves two characters, so "XY" fits, "Z" is dropped and the result is false.
        EXPECT_EQ(edit.insert(c.typed, c.width), c.whole);
        EXPECT_EQ(marked(edit), c.after);
    }
}

TEST(TextEdit, SelectedTextAndPositionsPastTheEnd)
{
    // The anchor is at 2 and the caret at 7, counted in characters. The "ä" takes two bytes, so
    // cutting by bytes at these positions would split it.
    EXPECT_EQ(parse("Pa^ris ä|b").selectedText(), "ris ä");
    // Here the caret stands before the anchor; the selected text is the same whichever end comes
    // first.
    EXPECT_EQ(parse("ab|cd^").selectedText(), "cd");
    // Both ends lie past the three characters and are each pulled back to 3, which leaves an empty
    // selection at the end.
    const TextEdit clamped("abc", {10, 7});
    EXPECT_EQ(clamped.caret(), (TextCaret {3, 3}));
}

} // namespace
