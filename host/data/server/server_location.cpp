// Parsing a server location: our "schema" parameter taken out, the rest checked by libpq.
#include "host/data/server/server_location.h"

#include "host/data/server/connection_pool.h"
#include "host/data/server/server_format.h"

#include <algorithm>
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

/// True for the parameters whose values are secrets.
bool isSecret(std::string_view key)
{
    return key == "password" || key == "sslpassword";
}

/// `uri` with the password of its user information and the values of its secret query
/// parameters shown as "***".
std::string maskedUri(std::string uri)
{
    const size_t authority = uri.find("://") + 3;
    const size_t authorityEnd = std::min(uri.find_first_of("/?", authority), uri.size());
    const size_t at = uri.rfind('@', authorityEnd);
    if (at != std::string::npos && at >= authority) {
        const size_t colon = uri.find(':', authority);
        if (colon < at)
            uri.replace(colon + 1, at - colon - 1, "***");
    }
    size_t start = uri.find('?');
    while (start != std::string::npos && start < uri.size()) {
        ++start;
        const size_t end = std::min(uri.find('&', start), uri.size());
        const size_t equals = uri.find('=', start);
        if (equals < end && isSecret(std::string_view(uri).substr(start, equals - start))) {
            uri.replace(equals + 1, end - equals - 1, "***");
            start = uri.find('&', equals);
        } else {
            start = end < uri.size() ? end : std::string::npos;
        }
    }
    return uri;
}

/// A keyword/value connection string with the values of its secret keywords (quoted or
/// not) shown as "***".
std::string maskedKeywords(std::string text)
{
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
        const size_t keyStart = at;
        while (at < text.size() && text[at] != '='
            && !std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
        const std::string key = text.substr(keyStart, at - keyStart);
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
        if (at >= text.size() || text[at] != '=')
            continue;
        ++at;
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
        const size_t valueStart = at;
        if (at < text.size() && text[at] == '\'') {
            for (++at; at < text.size() && text[at] != '\''; ++at) {
                if (text[at] == '\\')
                    ++at;
            }
            at = std::min(at + 1, text.size());
        } else {
            while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at])))
                ++at;
        }
        if (isSecret(key)) {
            text.replace(valueStart, at - valueStart, "***");
            at = valueStart + 3;
        }
    }
    return text;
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

std::string maskedLocation(std::string_view text)
{
    const bool uri = startsWith(text, "postgresql://") || startsWith(text, "postgres://");
    return uri ? maskedUri(std::string(text)) : maskedKeywords(std::string(text));
}

std::optional<ServerLocation> parseServerLocation(std::string_view text, std::string& error)
{
    error.clear();
    const bool uri = startsWith(text, "postgresql://") || startsWith(text, "postgres://");
    if (!uri && !startsWithKeyword(text))
        return std::nullopt;
    ServerLocation location;
    location.label = maskedLocation(text);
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
    if (Status kept = server::checkSessionsKept(location, **connection); !kept.ok())
        return kept;
    return server::prepareSchema(**connection, location.schema, location.makesSchema);
}

} // namespace host::data
