// velta_fold and velta_soundex, registered on the connection that runs a query.
#include "sql_functions.h"

#include "host/qbe/text_fold.h"

namespace host::qbe {

using data::Value;

bool registerSqlFunctions(data::sql::Connection& connection)
{
    const bool fold
        = connection.createFunction("velta_fold", 1, [](const std::vector<Value>& args) {
              const Value& value = args.at(0);
              return value.kind() == Value::Kind::Text ? Value(foldCase(value.text())) : value;
          });
    const bool sound
        = connection.createFunction("velta_soundex", 1, [](const std::vector<Value>& args) {
              const Value& value = args.at(0);
              if (value.kind() != Value::Kind::Text)
                  return Value();
              std::string code = soundex(value.text());
              return code.empty() ? Value() : Value(std::move(code));
          });
    return fold && sound;
}

} // namespace host::qbe
