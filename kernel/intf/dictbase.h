#pragma once
// The base of every code dictionary: ICodeDict (caption, type id, error information, load and
// clear) and IBaseCodeDict (rows of code, name and alias with look-ups in every direction).
// A dictionary interface declares its own operations after those of its parent, in slot order.
// Text arguments and results are UTF-8; codes, names and aliases compare without regard to
// letter case; list texts end every entry with CR LF.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"

namespace qwt {

struct ICodeDict : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{831443AD-5D64-4EE9-95F5-D752907BA565}");
    virtual void GetDictName(std::string& out) = 0;
    virtual void GetDictKey(std::string& out) = 0;
    // The dictionary's own error information, the same object every time.
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;
    // Loads the rows anew; 0 on success, -1 with the reason in the error information.
    virtual std::int32_t UpdateDict(std::int32_t force) = 0;
    virtual void Clear() = 0;

protected:
    ~ICodeDict() = default;
};

struct IBaseCodeDict : virtual ICodeDict {
    static constexpr Guid IID = Guid::parse("{78E72270-C09D-4120-B6A7-E89F86E1A9FE}");
    using Parent = ICodeDict;
    virtual void GetCodeByName(const std::string& name, std::string& out) = 0;
    virtual void GetNameByCode(const std::string& code, std::string& out) = 0;
    // By name, else by alias, else the dictionary's default code.
    virtual void GetCodeByNameEx(const std::string& text, std::string& out) = 0;
    virtual void GetAliasByCode(const std::string& code, std::string& out) = 0;
    // By name or alias gives the code; by code gives the NAME; else empty.
    virtual void GetCodeByAny(const std::string& text, std::string& out) = 0;
    virtual void GetCodesText(std::string& out) = 0;
    virtual void GetNamesText(std::string& out) = 0;
    virtual void GetAliasesText(std::string& out) = 0;
    // Row index from 0, or -1.
    virtual std::int32_t IndexOfCode(const std::string& code) = 0;
    virtual std::int32_t IndexOfName(const std::string& name) = 0;
    virtual std::int32_t IndexOfAlias(const std::string& alias) = 0;

protected:
    ~IBaseCodeDict() = default;
};

}  // namespace qwt
