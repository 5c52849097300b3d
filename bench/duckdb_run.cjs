// Runs the statements of a file on a DuckDB database file, in one process: the DuckDB
// peer of the benchmarks, as a user's script would run them.
//   node bench/duckdb_run.cjs DATABASE SQLFILE
'use strict';
const fs = require('fs');
const { DuckDBInstance } = require('@duckdb/node-api');

(async () => {
    const [database, file] = process.argv.slice(2);
    const instance = await DuckDBInstance.create(database);
    const connection = await instance.connect();
    await connection.run(fs.readFileSync(file, 'utf8'));
    connection.closeSync();
})().catch((error) => {
    console.error(`duckdb: ${error.message}`);
    process.exit(1);
});
