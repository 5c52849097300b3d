// Parsing a server location: our "schema" parameter taken out, the rest checked by libpq.
#include "host/data/server/server_location.h"

#include "host/data/server/server_format.h"

#include <cctype>
#include <libpq-fe.h>
#include <memory>

namespace host::data {

namespace {

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

/// %XX escapes of a URI component decoded; nullopt when one is malformed.
std::optional<std::string> percentDecoded(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size() + 0 || !std::isxdigit(static_cast<unsigned char>(text[i + 1]))
            || !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
            return std::nullopt;
        out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
        i += 2;
    }
    return out;
}

/// Takes "schema=..." out of the URI's query string.
bool takeUriSchema(std::string& uri, std::string& schema, std::string& error)
{
    const size_t query = uri.find('?');
    if (query == std::string::npos)
        return true;
    std::string kept;
    size_t start = query + 1;
    while (start <= uri.size()) {
        size_t end = uri.find('&', start);
        if (end == std::string::npos)
            end = uri.size();
        const std::string_view parameter(uri.data() + start, end - start);
        if (startsWith(parameter, "schema=")) {
            auto value = percentDecoded(parameter.substr(7));
            if (!value) {
                error = "a malformed schema parameter";
                return false;
            }
            schema = *value;
        } else if (!parameter.empty()) {
            kept += (kept.empty() ? "" : "&") + std::string(parameter);
        }
        start = end + 1;
    }
    uri = uri.substr(0, query) + (kept.empty() ? "" : "?" + kept);
    return true;
}

/// Takes "schema=NAME" out of a keyword/value connection string.
void takeKeywordSchema(std::string& conninfo, std::string& schema)
{
    size_t at = 0;
    while ((at = conninfo.find("schema=", at)) != std::string::npos) {
        if (at > 0 && !std::isspace(static_cast<unsigned char>(conninfo[at - 1]))) {
            at += 7;
            continue;
        }
        size_t end = at + 7;
        while (end < conninfo.size() && !std::isspace(static_cast<unsigned char>(conninfo[end])))
            ++end;
        schema = conninfo.substr(at + 7, end - at - 7);
        conninfo.erase(at, end - at);
    }
}

/// True when `text` begins as a libpq keyword/value string does: a keyword libpq knows
/// (or our "schema"), then "=". A directory named so is rare, and "./host=x" reaches it.
bool startsWithKeyword(std::string_view text)
{
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    size_t end = at;
    while (end < text.size()
        && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
        ++end;
    size_t equals = end;
    while (equals < text.size() && std::isspace(static_cast<unsigned char>(text[equals])))
        ++equals;
    if (end == at || equals >= text.size() || text[equals] != '=')
        return false;
    const std::string_view keyword = text.substr(at, end - at);
    if (keyword == "schema")
        return true;
    std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)> known(
        PQconndefaults(), &PQconninfoFree);
    for (const PQconninfoOption* option = known.get(); option && option->keyword; ++option) {
        if (keyword == option->keyword)
            return true;
    }
    return false;
}

} // namespace

std::optional<ServerLocation> parseServerLocation(std::string_view text, std::string& error)
{
    error.clear();
    const bool uri = startsWith(text, "postgresql://") || startsWith(text, "postgres://");
    if (!uri && !startsWithKeyword(text))
        return std::nullopt;
    ServerLocation location;
    location.label = std::string(text);
    location.conninfo = std::string(text);
    if (uri) {
        if (!takeUriSchema(location.conninfo, location.schema, error))
            return std::nullopt;
    } else {
        takeKeywordSchema(location.conninfo, location.schema);
    }
    if (location.schema.empty()) {
        error = "an empty schema name";
        return std::nullopt;
    }
    char* message = nullptr;
    std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)> options(
        PQconninfoParse(location.conninfo.c_str(), &message), &PQconninfoFree);
    if (!options) {
        error = message ? message : "a malformed connection string";
        PQfreemem(message);
        while (!error.empty() && std::isspace(static_cast<unsigned char>(error.back())))
            error.pop_back();
        return std::nullopt;
    }
    return location;
}

Status reachServer(const ServerLocation& location)
{
    auto connection = server::ServerConnection::open(location);
    if (!connection.ok())
        return connection.status();
    return server::prepareSchema(**connection, location.schema, location.makesSchema);
}

} // namespace host::data
