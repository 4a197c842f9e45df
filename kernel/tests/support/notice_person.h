/*
 * Keeps its fields in a map that the calls taking a name read, write and test. Calls taking an
 * index do not reach the map: GetPropCount gives its true size, but GetPropName and GetPropValue
 * answer empty text. Tested code must therefore ask for fields by name.
 */
#pragma once
// A person entry of a scripted message centre in tests: its fields by name, nothing else.
#include <map>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"

namespace qwt::test {

class NoticePerson : public ComObject<IBusinessObject> {
public:
    explicit NoticePerson(std::map<std::string, std::string> f) : fields(std::move(f)) {}
    std::map<std::string, std::string> fields;
    void GetTagText(std::string& out) override { out.clear(); }
    // A fixed answer that says nothing about the references really held.
    std::int32_t GetRefCount() override { return 0; }
    int GetPropDataType(int) override { return 0; }
    int GetPropDataTypeByName(const std::string&) override { return 0; }
    int GetPropCount() override { return static_cast<int>(fields.size()); }
    void GetPropName(int, std::string& out) override { out.clear(); }
    void GetPropValue(int, std::string& out) override { out.clear(); }
    void GetPropValueByName(const std::string& name, std::string& out) override {
        // find is used because fields[name] would insert the missing name, after which HasProperty
        // would be true. A missing field and an empty one read alike here; HasProperty tells them
        // apart.
        auto it = fields.find(name);
        out = it == fields.end() ? std::string() : it->second;
    }
    void SetTagText(const std::string&) override {}
    void SetPropValue(int, const std::string&) override {}
    // Adds the field when it is missing, so GetPropCount may grow.
    void SetPropValueByName(const std::string& name, const std::string& value) override { fields[name] = value; }
    TBusinessObject* GetObject() override { return nullptr; }
    void CopyFrom(IBusinessObject*) override {}
    void Clear() override { fields.clear(); }
    bool HasProperty(const std::string& name) override { return fields.count(name) > 0; }
    int IndexOfProp(const std::string&) override { return -1; }
};

}  // namespace qwt::test
