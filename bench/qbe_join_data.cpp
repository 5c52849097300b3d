// Writes the three tables of the join benchmark into a directory: CUST, ORDERS and
// ITEMS, each with ROWS rows, keyed, with deterministic pseudo-random contents.
//   qbe_join_data DIR ROWS
#include "host/data/import/table_builder.h"
#include "host/data/session.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

using host::data::Value;

// A small generator with its own state, used in place of the standard distributions, whose results
// may differ between library implementations.
class Random {
public:
    explicit Random(uint64_t seed)
        : m_state(seed)
    {
    }
    // Returns a number from 0 to bound - 1. `bound` must be above zero, as it is the divisor.
    int64_t below(int64_t bound)
    {
        // Unsigned arithmetic wraps modulo 2^64, which the sequence relies on.
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Drops the low 33 bits, which repeat with short periods in this kind of generator, and
        // keeps 31. Bounds must therefore stay within 2^31 for every value to be reachable.
        return static_cast<int64_t>((m_state >> 33) % static_cast<uint64_t>(bound));
    }

private:
    uint64_t m_state;
};

using Generator = std::vector<Value> (*)(int64_t row, int64_t rows, Random& random);

bool writeTable(host::data::Session& session, const std::string& name,
    const std::vector<std::pair<std::string, std::string>>& fields, int64_t rows,
    Generator generate)
{
    host::data::TableSchema schema;
    for (const auto& [field, type] : fields)
        schema.fields.push_back(*host::data::FieldDef::make(field, type));
    // The first field is the key, so generators must put a unique value there; they use the row
    // number.
    schema.key = {fields.front().first};
    host::data::TableBuilder builder(session);
    bool written = builder.begin(name, schema, true).ok();
    // The seed depends on the length of the name: CUST.DB (7) gives 55450, ITEMS.DB (8) 63369 and
    // ORDERS.DB (9) 71288. Two names of equal length would get the same sequence.
    Random random(name.size() * 7919 + 17);
    // The first failed append ends the loop, and finish() is then not called.
    for (int64_t row = 1; written && row <= rows; ++row)
        written = builder.append(generate(row, rows, random)).ok();
    if (!written || !builder.finish().ok()) {
        std::cerr << name << ": "
                  << "the table could not be built"
                  << "\n";
        return false;
    }
    return true;
}

// Pads with zeros to `width`: ("Name", 42, 7) gives "Name0000042". A longer number is kept whole.
std::string numbered(const char* prefix, int64_t n, int width)
{
    std::string digits = std::to_string(n);
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    return prefix + digits;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: qbe_join_data DIR ROWS\n";
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    const int64_t rows = std::atoll(argv[2]);
    std::filesystem::create_directories(dir);
    // All the session's directories are the same one, so the tables land in DIR.
    host::data::Session session({dir, dir, dir});
    // The tables are written in turn, and a failure skips the rest and makes the exit code 1.
    const bool written
        = writeTable(session, "CUST.DB",
              {{"CustId", "I"}, {"Name", "A20"}, {"City", "A12"}, {"Score", "I"}}, rows,
              [](int64_t row, int64_t, Random& random) {
                  // A braced list is evaluated left to right, so City is drawn before Score.
                  // Reordering the draws would change the data.
                  return std::vector<Value> {Value(row), Value(numbered("Name", row, 7)),
                      Value(numbered("City", random.below(20), 2)), Value(random.below(1000))};
              })
        && writeTable(session, "ORDERS.DB",
            {{"OrderId", "I"}, {"CustId", "I"}, {"Amount", "I"}, {"Status", "A8"}}, rows,
            [](int64_t row, int64_t count, Random& random) {
                static const char* statuses[] = {"open", "closed", "held"};
                // Every table has the same number of rows, so a CustId from 1 to count always
                // matches a customer. Some customers get several orders and others may get none.
                return std::vector<Value> {Value(row), Value(random.below(count) + 1),
                    Value(random.below(1000)), Value(statuses[random.below(3)])};
            })
        && writeTable(session, "ITEMS.DB",
            {{"ItemId", "I"}, {"OrderId", "I"}, {"Product", "A12"}, {"Qty", "I"}}, rows,
            [](int64_t row, int64_t count, Random& random) {
                // OrderId points at an existing order in the same way; Qty runs from 1 to 10.
                return std::vector<Value> {Value(row), Value(random.below(count) + 1),
                    Value("P" + std::to_string(random.below(500))), Value(random.below(10) + 1)};
            });
    return written ? 0 : 1;
}
