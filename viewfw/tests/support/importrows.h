#pragma once
// Import rows of a record kind of the tests' own, as a family's income records carry them: the
// sheet cells and the findings, as JSON texts in the families' capitalised keys.
#include <string>
#include <utility>

#include "kernel/bo/businessobject.h"
#include "kernel/bo/items.h"

namespace qwt::viewfw::testrows {

struct ITestImportRow : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{7C1E5A20-3B94-4D6F-8E21-A4C09B35D718}");
    using Parent = IBusinessObject;
    virtual void GetErrorMsg(std::string& out) = 0;
    virtual void GetExcelContent(std::string& out) = 0;

protected:
    ~ITestImportRow() = default;
};

struct ITestImportRows : virtual IItems {
    static constexpr Guid IID = Guid::parse("{E4A90D61-58B2-4C3A-9F07-2D6B81C4E953}");
    using Parent = IItems;

protected:
    ~ITestImportRows() = default;
};

class TestImportRow : public BusinessObject<ITestImportRow> {
    QWT_PROPERTIES(TestImportRow, TBusinessObject, qwt::prop("ErrorMsg", &TestImportRow::errors_),
                   qwt::prop("ExcelContent", &TestImportRow::cells_))

public:
    TestImportRow(std::string errors, std::string cells) : errors_(std::move(errors)), cells_(std::move(cells)) {}
    void GetErrorMsg(std::string& out) override { out = errors_; }
    void GetExcelContent(std::string& out) override { out = cells_; }
    TBusinessObject* GetObject() override { return this; }

private:
    std::string errors_, cells_;
};

class TestImportRows : public ComImplements<TItems, ITestImportRows> {
public:
    void AddRow(const std::string& errors, const std::string& cells) {
        Add(static_cast<ITestImportRow*>(makeCom<TestImportRow>(errors, cells).get()));
    }
};

}  // namespace qwt::viewfw::testrows
