#pragma once
// A fast reader of the servers' compact JSON lists as tables: one row per record, one column per
// field name of the first record (a later record's names the first lacks are skipped), values kept
// as zero-terminated texts inside the parser's own buffer, nested objects and lists as child parsers. Used inside this library only: errors of
// the input raise FastJsonError, which the callers catch.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/info/progress.h"

namespace qwt::wagetax {

class FastJsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct IFastJson;

// The row cursor of a parser: every GetRow moves the same object.
struct IFastJsonRow : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{FC776FC1-7E4B-4060-887A-973820F8ED11}");
    virtual void Reserved() = 0;  // no effect
    virtual int FieldCount() = 0;
    // The cell's bytes as read (empty for an absent field or "null"); valid while the parser lives.
    virtual const char* RawText(int column) = 0;
    // The cell as UTF-8: kept when the parser reads UTF-8 and the cell has bytes above 127,
    // otherwise converted from GBK.
    virtual void GetText(int column, std::string& out) = 0;
    virtual void GetChild(int column, ComPtr<IFastJson>& out) = 0;  // none when the cell holds none
    virtual bool IsNested(int column) = 0;

protected:
    ~IFastJsonRow() = default;
};

struct IFastJson : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{4D31FE77-409A-4359-A692-490B8E1FF6EC}");
    virtual int RowCount() = 0;
    virtual int FieldCount() = 0;
    virtual void FieldNames(std::string& out) = 0;  // one per line
    // Raises std::out_of_range for an index outside the rows.
    virtual void GetRow(int index, ComPtr<IFastJsonRow>& out) = 0;
    // Raises FastJsonError "GetFieldIdx找不到目标字段！i=-1" for an unknown name.
    virtual int FieldIndex(const std::string& name) = 0;
    virtual void FieldName(int index, std::string& out) = 0;
    // Comma-separated text in GBK; the gauge, when given, advances by one per row.
    virtual void SaveToCsv(const std::string& fileName, IProgressView* gauge) = 0;
    // Cuts those columns' texts to at most 7 characters in the rows not cut before; false.
    virtual bool TruncateColumns(const std::vector<int>& columns) = 0;
    // Keeps the text (a private copy when copy is true; else the caller's string, which the
    // parser then changes in place and which must outlive it), parses it from the start and
    // answers the position where parsing stopped.
    virtual std::size_t Parse(std::string& text, bool utf8, bool copy) = 0;
    // The child parser in that column of the first row; none when the cell holds none.
    virtual void SubJson(const std::string& fieldName, ComPtr<IFastJson>& out) = 0;

protected:
    ~IFastJson() = default;
};

// A parser that has run Parse on the text; raises what Parse raises.
void CreateFastJson(std::string& text, bool utf8, bool copy, ComPtr<IFastJson>& out);

}  // namespace qwt::wagetax
