// The engine check: the catalogue of the working directory, read through cursors.
#include "engine_check.h"

#include "host/data/table.h"
#include "host/data/tcursor.h"

namespace app {

int checkWorkingDirectory(const HostOptions& options, std::ostream& out, std::ostream& err)
{
    host::data::Session session(options.aliases());
    out << "Working directory " << session.workingDir() << "\n";
    host::data::TCursor catalogue(session);
    if (!catalogue.open(":WORK:VLTTBLS.DB")) {
        err << "velta: no catalogue in the working directory (make one with velta sample DIR)\n";
        return 1;
    }
    // A table that won't open is counted and the walk goes on, so one run reports all such tables;
    // a single failure is enough for exit code 1.
    int failures = 0;
    // The record count guards the first pass, so an empty catalogue runs no body. With three
    // records, nextRecord gives true, true, false and the body runs three times.
    for (bool more = catalogue.nRecords() > 0; more; more = catalogue.nextRecord()) {
        const std::string name = catalogue.value("TblName").display();
        host::data::TCursor table(session);
        if (!table.open(":WORK:" + name)) {
            err << "velta: can't open " << name << ": " << table.lastError() << "\n";
            ++failures;
            continue;
        }
        // Counted by stepping through the rows instead of taken from nRecords, so the cursor has
        // to get through the whole table.
        int64_t walked = 0;
        for (bool row = table.nRecords() > 0; row; row = table.nextRecord())
            ++walked;
        out << "  " << name << "  " << catalogue.value("TblDesc").display() << ": " << walked
            << " rows\n";
    }
    return failures == 0 ? 0 : 1;
}

} // namespace app
