// The shared handle of a table file, below the cursors: its cache of prepared statements.
#include "host/data/file/file_table.h"
#include "tests/support/tables.h"
#include "tests/support/temp_workspace.h"

#include <gtest/gtest.h>

using namespace host::data;
using testing_support::makeTable;
using testing_support::TempWorkspace;

TEST(StatementCache, AStatementInUseOutlivesTheCacheFillingUp)
{
    TempWorkspace workspace;
    makeTable(workspace.session(), "T.DB", {{"N", "I"}}, {{1}, {2}, {3}});
    auto opened = FileTable::open(TableRef::file(workspace.work() / "T.DB"), 1000);
    ASSERT_TRUE(opened.ok()) << opened.status().message();
    auto& handle = *opened;

    auto held = handle->statement("SELECT count(*) FROM data");
    ASSERT_TRUE(held);
    // Far more statements than the cache keeps, each used and released in turn.
    for (int i = 0; i < 1000; ++i) {
        auto other = handle->statement("SELECT " + std::to_string(i));
        ASSERT_TRUE(other);
        ASSERT_EQ(other->step(), sql::Statement::Step::Row);
        EXPECT_EQ(other->column(0).integer(), i);
    }
    ASSERT_EQ(held->step(), sql::Statement::Step::Row);
    EXPECT_EQ(held->column(0).integer(), 3);
}
