#pragma once
// The database component: a service that reads connection configurations and hands out
// connections (IDBMechanism), with query, command, record and value objects over SQLite text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kernel/com/com.h"

namespace qwt {

struct IDBObject : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{55873A85-864C-407D-9755-0702B5FC0F38}");

protected:
    ~IDBObject() = default;
};

// A value reads one column of its query's current row, within the run (Open) it was taken in: it
// stays valid while a row is current and follows Next; once no row is current, or the query ran
// again or closed, it reads as NULL (0, empty text). AsText and AsUTF8 both give UTF-8.
struct IDBValue : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{6A1F0C3E-2B7D-4E59-9C84-1D3E5F7A9B01}");
    virtual std::int32_t AsInteger() = 0;
    virtual void AsText(std::string& out) = 0;
    virtual void AsUTF8(std::string& out) = 0;
    virtual std::int64_t AsInt64() = 0;
    virtual double AsFloat() = 0;
    virtual bool IsNull() = 0;

protected:
    ~IDBValue() = default;
};

// A record is a view of its query's current row (field names compare without regard to case);
// GetValueByIndex/ByName fail, leaving none, for a field the open statement does not have.
struct IDBRecord : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{6A1F0C3E-2B7D-4E59-9C84-1D3E5F7A9B02}");
    virtual bool GetValueByIndex(int index, ComPtr<IDBValue>& out) = 0;
    virtual bool GetValueByName(const std::string& field, ComPtr<IDBValue>& out) = 0;
    virtual int GetFieldCount() = 0;
    virtual void GetFieldName(int index, std::string& out) = 0;

protected:
    ~IDBRecord() = default;
};

// Typed reads of a query's current row by column index, for a reader of many rows: no value object
// per column. A query of the component answers for it (queryAs). Without a current row, or for an
// index the open statement does not have, a read gives NULL: 0, empty text.
struct IDBRowAccess : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{6A1F0C3E-2B7D-4E59-9C84-1D3E5F7A9B07}");
    // The index of the open statement's column (names compare without regard to case); -1 for none.
    virtual int ColumnIndex(const std::string& field) = 0;
    virtual bool IsNullAt(int index) = 0;
    virtual std::int64_t Int64At(int index) = 0;
    virtual double FloatAt(int index) = 0;
    virtual void TextAt(int index, std::string& out) = 0;

protected:
    ~IDBRowAccess() = default;
};

// A query of the component (queryAs) reads its current row whole under one lock: `read` is called
// once with `context` and the row's typed reads, the connection's lock held for the call, so that
// the row's values are read without a lock each (the lock per value cost half of a month's reading
// of its detail rows). `row` serves during the call only (after it every read gives NULL); `read`
// must not raise, nor run, step or close the query. Without a current row every read gives NULL.
struct IDBRowRead : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{6A1F0C3E-2B7D-4E59-9C84-1D3E5F7A9B09}");
    using RowReader = void (*)(void* context, IDBRowAccess* row);
    virtual void ReadRow(RowReader read, void* context) = 0;

protected:
    ~IDBRowRead() = default;
};

// The parameters of a query or command: values for the "?" placeholders (numbered from 1) of the
// next statement run by Open, OpenSQL, Execute or ExecSQL; that run consumes them.
struct IDBParams : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{6A1F0C3E-2B7D-4E59-9C84-1D3E5F7A9B06}");
    virtual void BindText(int index, const std::string& value) = 0;
    virtual void BindInt64(int index, std::int64_t value) = 0;
    virtual void BindFloat(int index, double value) = 0;
    virtual void BindNull(int index) = 0;
    virtual void ClearParams() = 0;

protected:
    ~IDBParams() = default;
};

// One value of a row for IDBRowRun: NULL, an integer, a real, or a text given by its bytes (it may
// hold zero bytes). The text is read during the call only.
struct DBRowValue {
    enum Kind : std::int32_t { Null, Int, Float, Text };
    Kind kind = Null;
    std::int64_t i = 0;
    double f = 0;
    const char* text = nullptr;
    std::size_t size = 0;
};

// A command of the component (queryAs) runs its text with a whole row of values in one call, for a
// loop of many rows: the values go to parameters 1..count, the statement's other parameters are
// NULL, and parameters bound one by one before are dropped. The row's texts are bound without a
// copy. False on failure, as Execute (GetLastError tells why); the statement serves the next row.
struct IDBRowRun : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{6A1F0C3E-2B7D-4E59-9C84-1D3E5F7A9B08}");
    virtual bool ExecuteRow(const DBRowValue* values, int count) = 0;

protected:
    ~IDBRowRun() = default;
};

// A query runs one statement; Open/OpenSQL are false on failure (GetLastError tells why, the
// engine's message, without the statement text). Eof is true when no row is current.
struct IDBQuery : virtual IDBObject, virtual IDBParams {
    static constexpr Guid IID = Guid::parse("{4DF36505-4E53-421A-94BF-77D27B99BB95}");
    using Parent = IDBObject;
    virtual void GetFirstText(std::string& out) = 0;
    virtual void GetRecord(ComPtr<IDBRecord>& out) = 0;
    virtual void SetSQL(const std::string& sql) = 0;
    virtual bool Open() = 0;
    virtual bool OpenSQL(const std::string& sql) = 0;
    virtual bool Eof() = 0;
    virtual void BeginRead() = 0;
    virtual void EndRead() = 0;
    virtual void Close() = 0;
    virtual bool Next() = 0;
    virtual void GetLastError(std::string& out) = 0;

protected:
    ~IDBQuery() = default;
};

// AddSQL appends a line to the text; after a run the next AddSQL starts a new text, while Execute
// runs the same text again (prepared once). Without parameters the text may hold several
// statements: they run all or nothing. A failed statement leaves the data as it was.
struct IDBCommand : virtual IDBObject, virtual IDBParams {
    static constexpr Guid IID = Guid::parse("{6A1F0C3E-2B7D-4E59-9C84-1D3E5F7A9B03}");
    using Parent = IDBObject;
    virtual void AddSQL(const std::string& sql) = 0;
    virtual bool Execute() = 0;
    virtual bool ExecSQL(const std::string& sql) = 0;
    virtual void GetLastError(std::string& out) = 0;
    // Rows changed by the last statement that ran.
    virtual int GetRowsAffected() = 0;
    // Ends a run of statements (a list save calls it after the last one; reserved is 0): the
    // prepared statement goes, with the text and any parameters not yet used. Nothing is undone,
    // and the command serves again for what comes after.
    virtual void Close(int reserved) = 0;

protected:
    ~IDBCommand() = default;
};

// SetConnected(false) closes (statements afterwards reopen it); ChangePassword re-keys an
// encrypted database and is true on success.
struct IDBConnection : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{6A1F0C3E-2B7D-4E59-9C84-1D3E5F7A9B04}");
    virtual void SetConnected(bool connected) = 0;
    virtual bool ChangePassword(const std::string& newPassword) = 0;
    virtual bool GetConnected() = 0;

protected:
    ~IDBConnection() = default;
};

struct IDBMechanism : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{0A375635-B6CB-4859-8E08-AD839F88BF38}");
    virtual void GetDBType(std::string& out) = 0;
    virtual void GetConnectionObject(ComPtr<IDBConnection>& out) = 0;
    virtual void GetConnectionString(std::string& out) = 0;
    virtual void SetConnectionString(const std::string& text) = 0;
    virtual void NewQuery(int kind, ComPtr<IDBQuery>& out) = 0;
    virtual void NewCommand(int kind, ComPtr<IDBCommand>& out) = 0;
    virtual bool TableExists(const std::string& table) = 0;
    virtual bool FieldExists(const std::string& table, const std::string& field) = 0;
    // Transactions nest: an inner begin is a savepoint.
    virtual bool BeginTrans() = 0;
    virtual bool CommitTrans() = 0;
    virtual bool RollbackTrans() = 0;
    virtual void GetLastError(std::string& out) = 0;
    virtual std::int64_t GetLastInsertRowId() = 0;

protected:
    ~IDBMechanism() = default;
};

// The component's service, named under {3447FD57-8ED5-4A50-9801-8E67A0CF7277} with the factory.
struct IDBService : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{3447FD57-8ED5-4A50-9801-8E67A0CF7277}");
    virtual bool LoadConfigFile(const std::string& baseFolder, const std::string& fileName, int flag1, int flag2) = 0;
    virtual bool LoadConfigText(const std::string& baseFolder, const std::string& text, int flag1, int flag2) = 0;
    virtual bool GetConnection(const std::string& name, ComPtr<IDBMechanism>& out) = 0;

protected:
    ~IDBService() = default;
};

// The component's single export.
extern "C" {
using NewDBServiceProc = void (*)(IDBService** out);
}

}  // namespace qwt
