#pragma once
// The in-memory data set of the base functions (IMemDataSet): a list of typed fields and rows of
// values, filled by a manager and read by the report printer on the same thread.
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/basefuncs.h"

namespace qwt::hostsvc {

class TMemDataSet : public ComObject<IMemDataSet> {
public:
    // A report is a page list of people: more fields or rows than this is a caller's fault.
    static constexpr int kMaxFields = 256;
    static constexpr int kMaxRows = 1'000'000;

    bool AddField(const std::string& name, int type, int size) override;
    bool Open() override;
    bool IsOpen() override { return open_; }
    bool Append() override;
    bool SetFieldText(const std::string& name, const std::string& value) override;
    bool SetFieldNumber(const std::string& name, double value) override;
    int GetRecordCount() override { return static_cast<int>(rows_.size()); }
    int GetFieldCount() override { return static_cast<int>(fields_.size()); }
    int FieldIndex(const std::string& name) override;
    void GetFieldName(int field, std::string& out) override;
    int GetFieldType(int field) override;
    int GetFieldSize(int field) override;
    void GetText(int row, int field, std::string& out) override;
    double GetNumber(int row, int field) override;

private:
    struct Field {
        std::string name;
        int type = IMemDataSet::kText;
        int size = 0;
    };
    struct Value {
        std::string text;
        double number = 0;
    };

    const Value* at(int row, int field) const;

    std::vector<Field> fields_;
    std::vector<std::vector<Value>> rows_;
    bool open_ = false;
};

}  // namespace qwt::hostsvc
