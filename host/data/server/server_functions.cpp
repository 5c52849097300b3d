// Our functions in a server's schema: velta_soundex, the sound code of a text, in PL/pgSQL
// built from the engine's own letter tables, made under the schema's lock when first needed.
#include "host/data/server/server_functions.h"

#include "host/base/text.h"
#include "host/base/text_fold.h"
#include "host/data/server/server_connection.h"
#include "host/data/server/server_format.h"

#include <optional>
#include <string>

namespace host::data::server {

namespace {

/// soundex() as velta_soundex(text): the same letters' bases and digits, so that the
/// server gives every text the code soundex() gives it (null where soundex() gives none).
std::string soundexDefinition()
{
    // The letters' unaccented upper-case bases, then their digits, by translate(); what is
    // not a letter then goes, as soundex() skips it.
    std::string letters = "abcdefghijklmnopqrstuvwxyz", bases = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (char32_t cp = 0xC0; cp <= 0x17F; ++cp) {
        if (const char base = soundexBase(cp)) {
            appendUtf8(letters, cp);
            bases += base;
        }
    }
    std::string digits;
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        digits += soundexDigit(letter);
    return "CREATE OR REPLACE FUNCTION velta_soundex(text) RETURNS text LANGUAGE plpgsql"
           " IMMUTABLE STRICT PARALLEL SAFE AS $velta$\n"
           "DECLARE\n"
           "  letters text := regexp_replace(translate($1, '"
        + letters + "', '" + bases
        + "'), '[^A-Z]', '', 'g');\n"
          "  digits text := translate(letters, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', '"
        + digits
        + "');\n"
          "  code text := left(letters, 1);\n"
          "  last text := left(digits, 1);\n"
          "  digit text;\n"
          "BEGIN\n"
          "  IF letters = '' THEN RETURN NULL; END IF;\n"
          "  FOR i IN 2..length(digits) LOOP\n"
          "    EXIT WHEN length(code) = 4;\n"
          "    digit := substr(digits, i, 1);\n"
          "    CONTINUE WHEN digit = 'h';\n"
          "    IF digit <> '0' AND digit <> last THEN code := code || digit; END IF;\n"
          "    last := digit;\n"
          "  END LOOP;\n"
          "  RETURN rpad(code, 4, '0');\n"
          "END $velta$";
}

/// The CREATE statement of our function `name`, for those a server can have.
std::optional<std::string> definition(std::string_view name)
{
    if (name == "velta_soundex")
        return soundexDefinition();
    return std::nullopt;
}

} // namespace

bool provideFunction(ServerConnection& connection, std::string_view name)
{
    const auto create = definition(name);
    if (!create)
        return false;
    const std::string& schema = connection.schema();
    auto present = connection.prepare("SELECT to_regprocedure($1)");
    if (!present.ok() || !(*present)->bind(1, Value(qualified(schema, name) + "(text)")).ok()
        || (*present)->step() != sql::Statement::Step::Row)
        return false;
    if (!(*present)->column(0).isBlank())
        return true;
    // Made under the schema's lock, so that two users making it at once don't trip over
    // each other.
    const Status made
        = connection.exec("BEGIN; " + schemaLock(schema) + "; SET LOCAL search_path TO "
            + sql::quoteIdentifier(schema) + "; " + *create + "; COMMIT");
    if (!made.ok() && connection.inTransaction())
        (void)connection.exec("ROLLBACK");
    return made.ok();
}

} // namespace host::data::server
