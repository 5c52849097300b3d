// The accelerator letters of a form and the texts that show them: the control's own text
// when it holds the letter, else the nearest label beside it (left, above or right) that
// does, within a short distance.
#include "host/ui/mnemonics.h"

#include "host/ui/form.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace host::ui {

namespace {

/// A label further than this from a control (twips) is not its label.
constexpr int LabelReach = 600;

const std::string NoText;

void collect(const Control& container, std::vector<const Control*>& out)
{
    for (const auto& child : container.children()) {
        out.push_back(child.get());
        collect(*child, out);
    }
}

/// The gap between two rects that overlap across it: along x when they share rows, along
/// y when they share columns; max when they share neither.
int gapBetween(const Rect& a, const Rect& b)
{
    const bool shareRows = a.y < b.y + b.height && b.y < a.y + a.height;
    const bool shareColumns = a.x < b.x + b.width && b.x < a.x + a.width;
    if (shareRows)
        return std::max({0, b.x - (a.x + a.width), a.x - (b.x + b.width)});
    if (shareColumns)
        return std::max({0, b.y - (a.y + a.height), a.y - (b.y + b.height)});
    return std::numeric_limits<int>::max();
}

/// The label nearest `control` that shows `letter`; null when none is near.
const Control* labelOf(
    const Control& control, char letter, const std::vector<const Control*>& objects)
{
    const Rect place = control.pageRect();
    const Control* nearest = nullptr;
    int nearestGap = LabelReach + 1;
    for (const Control* object : objects) {
        if (object->objectClass() != ObjectClass::Text || !object->isVisible()
            || mnemonicIndex(object->text(), letter) == std::string_view::npos)
            continue;
        const int gap = gapBetween(place, object->pageRect());
        if (gap < nearestGap) {
            nearest = object;
            nearestGap = gap;
        }
    }
    return nearest;
}

} // namespace

char altLetter(const Control& control)
{
    const std::string& name = control.name();
    if (name.size() < 3 || name[0] != 'A' || name[2] != '_'
        || !std::isalnum(static_cast<unsigned char>(name[1])))
        return 0;
    return name[1];
}

std::size_t mnemonicIndex(std::string_view text, char letter)
{
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    std::size_t either = std::string_view::npos;
    std::size_t codePoint = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            continue; // inside a code point
        if (text[at] == upper)
            return codePoint;
        if (text[at] == lower && either == std::string_view::npos)
            either = codePoint;
        ++codePoint;
    }
    return either;
}

const std::string& shownText(const Control& object)
{
    if (const auto* field = dynamic_cast<const Field*>(&object))
        return field->header().empty() ? field->caption() : field->header();
    if (object.objectClass() == ObjectClass::Button || object.objectClass() == ObjectClass::Text)
        return object.text();
    return NoText;
}

std::map<const Control*, std::size_t> underlinedLetters(const Form& form)
{
    std::vector<const Control*> objects;
    collect(form, objects);
    std::map<const Control*, std::size_t> marks;
    for (const Control* object : objects) {
        const char letter = altLetter(*object);
        if (letter == 0)
            continue;
        if (const std::size_t at = mnemonicIndex(shownText(*object), letter);
            at != std::string_view::npos) {
            marks.emplace(object, at);
        } else if (const Control* label = labelOf(*object, letter, objects)) {
            marks.emplace(label, mnemonicIndex(label->text(), letter));
        }
    }
    return marks;
}

} // namespace host::ui
