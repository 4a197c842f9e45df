#pragma once
// The one way a library creates and upgrades the tables it owns. Each owner is a component with a
// version kept in SCHEMA_VERSION: its upgrade runs in one transaction while the recorded version is
// lower than the one it was built for, and records the new version with it. The tables whose rows
// belong to one company (keyed by KJYWRID) are listed in COMPANY_TABLES with their owner, so that
// a company's removal takes its rows from every library without looking for them.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/db.h"

namespace qwt {

// Runs the statements of an upgrade; a failure raises std::runtime_error with the owner's failure
// text followed by the database's reason.
class SchemaWriter {
public:
    SchemaWriter(IDBMechanism* db, std::string failure);

    void exec(const std::string& sql);
    // Adds the column unless the table has it already.
    void addColumn(const std::string& table, const std::string& column, const std::string& type);

private:
    IDBMechanism* db_;  // not owned
    ComPtr<IDBCommand> command_;
    std::string failure_;
};

struct SchemaPlan {
    std::string component;  // the name its version is kept under
    int version = 1;        // the version this build writes
    // Brings the tables from version `from` (0: none yet) to `version`.
    std::function<void(SchemaWriter& writer, int from)> upgrade;
    // The component's tables keyed by KJYWRID.
    std::vector<std::string> companyTables;
    std::string failure = "创建数据表失败：";
};

// The version recorded for the component; 0 when none.
int RecordedSchemaVersion(IDBMechanism* db, const std::string& component);
// Records the component's version (the version table is made when missing); raises
// std::runtime_error on failure.
void RecordSchemaVersion(IDBMechanism* db, const std::string& component, std::int64_t version);

// Runs the component's upgrade and registers its company tables when either is due, in one
// transaction; true when it did. Raises std::runtime_error (nothing of the attempt kept) when a
// statement fails. A database of a later version is left as it is.
bool EnsureComponentSchema(IDBMechanism* db, const SchemaPlan& plan);

// The global database with the component's tables in place: the upgrade is run the first time a
// connection is met (and again when probeTable has gone), under one lock for every component.
// plan is called only then. Raises std::runtime_error when there is no connection or a statement
// fails.
ComPtr<IDBMechanism> DatabaseWithSchema(const std::string& component, const std::string& probeTable,
                                        const std::function<SchemaPlan()>& plan);

// Every table registered as keyed by a company, in name order.
std::vector<std::string> CompanyTables(IDBMechanism* db);

}  // namespace qwt
