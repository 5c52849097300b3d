// Greedy line breaking with the report's measure: whole words while they fit, a word too
// wide for a line broken at the widest run of characters that fits.
#include "host/report/text_wrap.h"

#include <cstddef>

namespace host::report {

namespace {

// Breaks text into lines that fit a width, without splitting a UTF-8 character. LineBreaker splits
// the text into paragraphs, fills lines word by word and stops once a line beyond the limit turns
// up. wrapText() returns the lines and marks a cut with an ellipsis, while linesNeeded() runs the
// same breaker and only counts, so the two agree for equal arguments.
bool isContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::size_t nextCodePoint(std::string_view text, std::size_t at)
{
    ++at;
    while (at < text.size() && isContinuation(text[at]))
        ++at;
    return at;
}

/// The bytes of the longest run of code points at the start of `word` that fits `width`;
/// at least one code point, so that every line holds something.
std::size_t fittingPrefix(std::string_view word, int width, const TextMeasure& measure, bool bold)
{
    std::vector<std::size_t> ends;
    for (std::size_t at = 0; at < word.size();) {
        at = nextCodePoint(word, at);
        ends.push_back(at);
    }
    // Binary search between a count that fits and one that doesn't. With 100 twips a character, a
    // width of 1000 and a word of 25, the middles 13, 7, 10 and 11 narrow it to 10.
    std::size_t fits = 1; // code points known to fit (or forced)
    std::size_t tooMany = ends.size() + 1;
    while (tooMany - fits > 1) {
        const std::size_t middle = (fits + tooMany) / 2;
        if (measure.width(word.substr(0, ends[middle - 1]), bold) <= width)
            fits = middle;
        else
            tooMany = middle;
    }
    // `word` must not be empty, or `ends` would have no entry to read.
    return ends[fits - 1];
}

struct Broken {
    std::vector<std::string> lines;
    bool more = false; // lines past the limit were left off
};

class LineBreaker {
public:
    LineBreaker(int width, const TextMeasure& measure, bool bold, std::size_t limit)
        : m_width(width)
        , m_measure(measure)
        , m_bold(bold)
        , m_limit(limit)
    {
    }

    Broken run(std::string_view text)
    {
        // Paragraphs end at LF, CR LF or a lone CR; a tab reads as a blank.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.remove_suffix(1);
        std::string paragraph;
        for (std::size_t at = 0; at <= text.size(); ++at) {
            // A line end is supplied past the last byte, so the final paragraph is broken like the
            // others and an empty text gives one empty line.
            const char c = at < text.size() ? text[at] : '\n';
            if (c != '\n' && c != '\r') {
                paragraph += c == '\t' ? ' ' : c;
                continue;
            }
            if (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n')
                ++at;
            if (!breakParagraph(paragraph))
                break;
            paragraph.clear();
        }
        return std::move(m_out);
    }

private:
    bool fits(std::string_view text) const { return m_measure.width(text, m_bold) <= m_width; }

    bool push(std::string line)
    {
        // `more` is set only when a further line arrives, so a text that fills the limit exactly
        // gets no ellipsis.
        if (m_out.lines.size() == m_limit) {
            m_out.more = true;
            return false;
        }
        m_out.lines.push_back(std::move(line));
        return true;
    }

    bool breakParagraph(std::string_view paragraph)
    {
        // A paragraph that fits keeps its blanks as they are; one that must be broken loses
        // repeated blanks, because empty words are skipped below.
        if (fits(paragraph))
            return push(std::string(paragraph));
        std::string line;
        std::size_t start = 0;
        while (start <= paragraph.size()) {
            std::size_t end = paragraph.find(' ', start);
            if (end == std::string_view::npos)
                end = paragraph.size();
            std::string_view word = paragraph.substr(start, end - start);
            start = end + 1;
            if (word.empty())
                continue;
            const std::string candidate
                = line.empty() ? std::string(word) : line + ' ' + std::string(word);
            if (fits(candidate)) {
                line = candidate;
                continue;
            }
            if (!line.empty() && !push(std::move(line)))
                return false;
            // The string may have been moved from, which leaves its content unspecified.
            line.clear();
            while (!fits(word)) {
                const std::size_t cut = fittingPrefix(word, m_width, m_measure, m_bold);
                if (!push(std::string(word.substr(0, cut))))
                    return false;
                word.remove_prefix(cut);
            }
            // The tail of a broken word starts the next line, and following words may still join
            // it.
            line = std::string(word);
        }
        // A paragraph of blanks too wide for the line leaves `line` empty and still takes one
        // line.
        return push(std::move(line));
    }

    int m_width;
    const TextMeasure& m_measure;
    bool m_bold;
    std::size_t m_limit;
    Broken m_out;
};

} // namespace

std::vector<std::string> wrapText(
    std::string_view text, int width, const TextMeasure& measure, bool bold, int maxLines)
{
    const auto limit = static_cast<std::size_t>(maxLines < 1 ? 1 : maxLines);
    Broken broken = LineBreaker(width, measure, bold, limit).run(text);
    if (broken.lines.empty())
        broken.lines.emplace_back();
    if (broken.more) {
        std::string& last = broken.lines.back();
        // Takes whole code points off the end until the ellipsis fits and no blank stands before
        // it. If nothing is left, the ellipsis stands alone, whatever its width.
        while (!last.empty()
            && (last.back() == ' ' || measure.width(last + std::string(Ellipsis), bold) > width)) {
            std::size_t cut = last.size() - 1;
            while (cut > 0 && isContinuation(last[cut]))
                --cut;
            last.erase(cut);
        }
        last += Ellipsis;
    }
    return broken.lines;
}

// The count never exceeds the limit, so a result equal to `maxLines` can also mean that the text
// is longer.
int linesNeeded(
    std::string_view text, int width, const TextMeasure& measure, bool bold, int maxLines)
{
    const auto limit = static_cast<std::size_t>(maxLines < 1 ? 1 : maxLines);
    const Broken broken = LineBreaker(width, measure, bold, limit).run(text);
    return static_cast<int>(broken.lines.empty() ? 1 : broken.lines.size());
}

} // namespace host::report
