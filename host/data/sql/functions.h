// Functions of our own that an engine runs inside its SQL: scalar functions of a row's
// values and aggregates over a group's rows. An engine that can take them offers this.
#pragma once

#include "host/data/sql/status.h"
#include "host/data/values/value.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host::data::sql {

/// The state of one aggregate SQL function over one group: it takes the arguments of
/// each row, then gives the result.
class Aggregate {
public:
    virtual ~Aggregate() = default;
    virtual void step(const std::vector<Value>& args) = 0;
    virtual Value result() = 0;
};

class FunctionHost {
public:
    virtual ~FunctionHost() = default;
    using Function = std::function<Value(const std::vector<Value>& args)>;
    /// Registers a scalar SQL function (-1 arguments: any number).
    virtual Status createFunction(const std::string& name, int argumentCount, Function function)
        = 0;
    using AggregateFactory = std::function<std::unique_ptr<Aggregate>()>;
    /// Registers an aggregate SQL function; `factory` makes the state of each group.
    virtual Status createAggregate(
        const std::string& name, int argumentCount, AggregateFactory factory)
        = 0;
};

} // namespace host::data::sql
