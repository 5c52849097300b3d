// The script language's lines, commands and quoted arguments.
#include "host/ui/script.h"

namespace host::ui {

// Turns script lines into words and strings back into quoted text, and the two functions agree on
// their escapes: what quote writes, splitScriptLine reads back as one word with the same text. The
// splitter walks the line with a single index, and each pass of the outer loop skips a blank,
// stops at a comment or takes one whole word. A failure gives no words at all, even when earlier
// ones on the line were good.
std::optional<std::vector<std::string>> splitScriptLine(std::string_view line, std::string& error)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // A # starts a comment only where a word could start: a#b stays one word.
        if (c == '#')
            break;
        std::string word;
        if (c != '"') {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                word += line[i++];
            words.push_back(std::move(word));
            continue;
        }
        ++i;
        bool closed = false;
        while (i < line.size()) {
            char d = line[i++];
            if (d == '"') {
                closed = true;
                break;
            }
            if (d != '\\') {
                word += d;
                continue;
            }
            // A backslash that ends the line leaves the quote open, so it is reported as unclosed.
            if (i == line.size())
                break;
            switch (char e = line[i++]) {
            case '"':
                word += '"';
                break;
            case '\\':
                word += '\\';
                break;
            case 't':
                word += '\t';
                break;
            case 'n':
                word += '\n';
                break;
            case 'r':
                word += '\r';
                break;
            default:
                error = std::string("unknown escape \\") + e;
                return std::nullopt;
            }
        }
        if (!closed) {
            error = "unclosed quote";
            return std::nullopt;
        }
        // An empty pair of quotes still gives an empty word. No blank is needed after the closing
        // quote: "a"b gives the words a and b.
        words.push_back(std::move(word));
    }
    return words;
}

std::string quote(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out + "\"";
}

} // namespace host::ui
