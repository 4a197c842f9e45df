/*
 * Declares the contracts through which libraries of the program exchange records, lists, error
 * details, column layouts, pages, import, export and print requests, configuration changes and
 * progress, without seeing the classes behind them. Texts and interface pointers come back through
 * reference parameters, while counts, codes and flags are return values. Records travel as
 * IBusinessObject or as plain IInterface items of an IItems list, which IPageInfo cuts into pages
 * and IExportInfo carries to an export. An operation that fails with a code leaves the details in
 * an IErrorInfo, and a long one reports through an IProgressView handed in by the caller. Two
 * small structs, ItemsNotify and ChangeHandler, carry callbacks as a procedure and a context
 * pointer.
 */
#pragma once
// Interfaces of the business-object layer: records, lists, query conditions, error information,
// column sets, descriptors, configuration bases and progress views.
//
// Business-object setters raise by contract (a value a property rejects): they throw
// std::range_error, std::invalid_argument (conversion) or std::runtime_error, which any library
// can catch as std::exception. Every other operation here never throws.
#include <cstdint>
#include <initializer_list>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/servicefactory.h"
#include "kernel/rtl/format.h"

namespace qwt {

// Declared without a definition because the interfaces here hand it out by pointer alone. What
// GetObject returns is a raw pointer that does not keep the object alive, so hold the interface it
// came from for as long as the pointer is used.
class TBusinessObject;
class TItems;

// Type codes of published properties.
enum class PropKind : int {
    // The values are written out because the sequence has gaps: 7 is not used, and Unknown stands
    // apart at 255. Renumbering would break code that passes these codes as plain int, as
    // GetPropDataType does.
    Integer = 0,
    Text = 1,
    Float = 2,
    Currency = 3,
    Date = 4,
    Time = 5,
    DateTime = 6,
    Enum = 8,  // Boolean included
    Set = 9,
    Class = 10,
    Method = 11,
    StaticArray = 12,
    Variant = 13,
    Record = 14,
    Interface = 15,
    Int64 = 16,
    DynArray = 17,
    // Not to be mixed up with the -1 that GetPropDataTypeByName gives for an unknown name. That -1
    // is no enumerator, so test for it before casting the answer to PropKind.
    Unknown = 255,
};

// A record whose properties can be read and written as text, by index or by name, so that generic
// code can work without knowing the record's class. IInterface is a virtual base, here and in the
// other interfaces, so a class that implements several of them holds one IInterface part. The
// price is that static_cast cannot go from IInterface down to such an interface; QueryInterface or
// dynamic_cast has to do it.
struct IBusinessObject : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{925E9B5F-73A0-40C5-BA2A-36DFC8282801}");
    virtual void GetTagText(std::string& out) = 0;
    virtual std::int32_t GetRefCount() = 0;
    // The answer is a PropKind value given as int. PropKind is a scoped enumeration, so comparing
    // the two needs a cast.
    virtual int GetPropDataType(int index) = 0;
    virtual int GetPropDataTypeByName(const std::string& name) = 0;  // -1 when unknown
    virtual int GetPropCount() = 0;
    virtual void GetPropName(int index, std::string& out) = 0;
    virtual void GetPropValue(int index, std::string& out) = 0;
    virtual void GetPropValueByName(const std::string& name, std::string& out) = 0;
    virtual void SetTagText(const std::string& text) = 0;
    // The value arrives as text whatever the property's type, so this and SetPropValueByName can
    // raise under the contract above, for instance std::invalid_argument when the text does not
    // convert. Code that fills several properties in a row must expect the earlier ones to be set
    // already when a later one throws.
    virtual void SetPropValue(int index, const std::string& value) = 0;
    virtual void SetPropValueByName(const std::string& name, const std::string& value) = 0;
    virtual TBusinessObject* GetObject() = 0;
    virtual void CopyFrom(IBusinessObject* source) = 0;
    virtual void Clear() = 0;
    virtual bool HasProperty(const std::string& name) = 0;
    virtual int IndexOfProp(const std::string& name) = 0;

protected:
    // Protected here and in the other interfaces, so outside code cannot delete an object through
    // an interface pointer; its life ends through reference counting instead.
    ~IBusinessObject() = default;
};

// Guard object whose last release frees what it owns (a temporary string list).
struct ILocalVarObject : virtual IInterface {
    // There are no operations beyond those of IInterface, since holding the reference is the whole
    // use. Keep it in a variable that outlives the last use of the guarded object: a guard dropped
    // at the end of the statement that made it would free that object at once.
    static constexpr Guid IID = Guid::parse("{DF8CE9D7-266B-457C-BE9E-BAE5208D6B03}");

protected:
    ~ILocalVarObject() = default;
};

enum class ListNotification { Added, Extracted, Deleted };

// Change handler of an item list: a procedure with its context (a method of an object).
struct ItemsNotify {
    // Receives the context below as its first argument, which is how a plain function pointer gets
    // back to the object it serves. It is null by default, and calling a null pointer is
    // undefined, so test the handler before calling it.
    void (*proc)(void* context, IInterface* item, ListNotification action) = nullptr;
    // An untyped pointer without ownership. The object behind it must take its handler out of the
    // list before it is destroyed, or the next notification would reach freed memory.
    void* context = nullptr;
    // Looks at proc alone: a handler with a null context still counts as set, which suits a
    // procedure that needs no object.
    explicit operator bool() const { return proc != nullptr; }
};

// Items are held as plain IInterface, so a reader has to ask an item for the interface it wants.
// There is one place for a change handler; code that adds its own should first read the current
// one with GetOnNotify, then pass notifications on to it or put it back afterwards.
struct IItems : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{0D9245BA-BE8E-4BD3-A675-9062D92C523F}");
    // With 3 items the valid indexes are 0 to 2, and index 3 leaves out without an object, so test
    // out before using it.
    virtual void GetItem(int index, ComPtr<IInterface>& out) = 0;  // none outside 0..count-1
    virtual int GetCount() = 0;
    virtual void GetOnNotify(ItemsNotify& out) = 0;
    virtual void SetOnNotify(const ItemsNotify& handler) = 0;
    virtual void SetItem(int index, IInterface* item) = 0;
    virtual TItems* GetObject() = 0;
    virtual void Clear() = 0;
    virtual void Delete(int index) = 0;
    virtual void Exchange(int index1, int index2) = 0;
    virtual int Add(IInterface* item) = 0;

protected:
    ~IItems() = default;
};

// Extends IBusinessObject, so a condition can go wherever a record is accepted and inherits the
// access by property name. Parent names that extended interface; the other interfaces of this
// header derive straight from IInterface and have no such alias.
struct IQueryCondition : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{A60B6756-25DD-4012-8658-1EE92A04E926}");
    using Parent = IBusinessObject;
    virtual void GetGH(std::string& out) = 0;
    virtual void GetXM(std::string& out) = 0;
    virtual void GetZZLX(std::string& out) = 0;
    virtual void GetZZHM(std::string& out) = 0;
    virtual void GetGJ(std::string& out) = 0;
    virtual void GetTag(std::string& out) = 0;
    virtual bool GetPreciseQuery() = 0;
    virtual std::int32_t GetNSRZT() = 0;
    // A byte rather than a bool, so it can hold more than two values; do not reduce it to a
    // true/false test. std::uint8_t is normally a character type, so widen it to int before
    // streaming it as a number.
    virtual std::uint8_t GetTriFilter1() = 0;
    virtual std::uint8_t GetTriFilter2() = 0;
    virtual std::int32_t GetSFGY() = 0;
    virtual std::uint8_t GetTriFilter3() = 0;
    virtual std::uint8_t GetTriFilter4() = 0;
    virtual std::int32_t GetXB() = 0;
    virtual std::int32_t GetAGE_Q() = 0;
    virtual std::int32_t GetAGE_Z() = 0;
    virtual void GetGH_Q(std::string& out) = 0;
    virtual void GetGH_Z(std::string& out) = 0;
    virtual void SetGH(const std::string& v) = 0;
    virtual void SetXM(const std::string& v) = 0;
    virtual void SetZZLX(const std::string& v) = 0;
    virtual void SetZZHM(const std::string& v) = 0;
    virtual void SetGJ(const std::string& v) = 0;
    virtual void SetTag(const std::string& v) = 0;
    virtual void SetPreciseQuery(bool v) = 0;
    virtual void SetNSRZT(std::int32_t v) = 0;
    virtual void SetTriFilter1(std::uint8_t v) = 0;
    virtual void SetTriFilter2(std::uint8_t v) = 0;
    virtual void SetSFGY(std::int32_t v) = 0;
    virtual void SetTriFilter3(std::uint8_t v) = 0;
    virtual void SetTriFilter4(std::uint8_t v) = 0;
    virtual void SetXB(std::int32_t v) = 0;
    // The _Q and _Z members form pairs (AGE, GH and GXSJ), and the two halves are set by separate
    // calls. Changing one leaves the other as it was, so set both when a condition object is used
    // again.
    virtual void SetAGE_Q(std::int32_t v) = 0;
    virtual void SetAGE_Z(std::int32_t v) = 0;
    virtual void SetGH_Q(const std::string& v) = 0;
    virtual void SetGH_Z(const std::string& v) = 0;
    virtual void InitDefaults() = 0;
    // These accessors follow InitDefaults instead of standing with the similar ones above. With
    // the usual compilers the order of virtual functions fixes the slot a caller uses, so moving
    // or inserting one means rebuilding every library that shares the interface; the same holds
    // for the other interfaces here.
    virtual void GetLBBH(std::string& out) = 0;
    virtual void SetLBBH(const std::string& v) = 0;
    virtual void GetGXSJ_Q(std::string& out) = 0;
    virtual void SetGXSJ_Q(const std::string& v) = 0;
    virtual void GetGXSJ_Z(std::string& out) = 0;
    virtual void SetGXSJ_Z(const std::string& v) = 0;
    virtual void GetRZZT(std::string& out) = 0;
    virtual void GetSBZT(std::string& out) = 0;
    virtual void GetNSRSBH(std::string& out) = 0;
    virtual std::int32_t GetSBFS() = 0;
    virtual void SetNSRSBH(const std::string& v) = 0;
    virtual void SetRZZT(const std::string& v) = 0;
    virtual void SetSBZT(const std::string& v) = 0;
    virtual void SetSBFS(std::int32_t v) = 0;

protected:
    ~IQueryCondition() = default;
};

// A holder for a code and its message, which services such as IBaseGlobalVar hand out through
// GetErrorInfo. Read it right after the failing call, because a later operation on the same
// service may overwrite it.
struct IErrorInfo : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{47E59546-745A-4695-BB19-1B2166794D00}");
    virtual std::int32_t GetErrorCode() = 0;
    virtual void GetErrorMsg(std::string& out) = 0;
    // Changes one half of the pair, as SetErrorMsg does the other. SetError takes both together,
    // which avoids a new code standing beside an old message.
    virtual void SetErrorCode(std::int32_t code) = 0;
    virtual void SetErrorMsg(const std::string& msg) = 0;
    virtual TBusinessObject* GetObject() = 0;
    virtual void Assign(IErrorInfo* source) = 0;
    virtual void Reset() = 0;
    virtual void SetError(std::int32_t code, const std::string& msg) = 0;
    // A virtual function cannot be a template, so the arguments come as a braced list, as in
    // SetErrorFmt(-1, fmt, {a, b}). The array behind that list lives only until the call's full
    // expression ends, so an implementation has to format the message at once and must not keep
    // the list.
    virtual void SetErrorFmt(std::int32_t code, const std::string& fmt, std::initializer_list<FmtArg> args) = 0;
    virtual void GetErrorText(std::string& out) = 0;

protected:
    ~IErrorInfo() = default;
};

// Describes one column from three sides: what the grid shows (caption, width, visible), which
// record property it reads (PropName) and which data field it maps to (FieldName, FieldType,
// FieldDef). Width and FieldWidth are separate values, so changing one does not stand in for
// changing the other.
struct IColumnInfo : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{E45E6A27-9287-45FC-9842-7AF0528BBF49}");
    virtual void GetCaption(std::string& out) = 0;
    virtual std::int32_t GetColumnType() = 0;
    virtual std::int32_t GetWidth() = 0;
    virtual void GetFieldName(std::string& out) = 0;
    virtual std::int32_t GetFieldType() = 0;
    virtual void GetFieldDef(std::string& out) = 0;
    virtual std::int32_t GetFieldWidth() = 0;
    virtual bool GetFieldKey() = 0;
    virtual void GetPropName(std::string& out) = 0;
    virtual void GetTag(std::string& out) = 0;
    virtual bool GetVisible() = 0;
    virtual bool GetFix() = 0;
    virtual bool GetIsMust() = 0;
    virtual bool GetIsImport() = 0;
    virtual bool GetIsExport() = 0;
    virtual bool GetEnable() = 0;
    virtual void SetCaption(const std::string& v) = 0;
    virtual void SetColumnType(std::int32_t v) = 0;
    virtual void SetWidth(std::int32_t v) = 0;
    virtual void SetFieldName(const std::string& v) = 0;
    virtual void SetFieldType(std::int32_t v) = 0;
    virtual void SetFieldDef(const std::string& v) = 0;
    virtual void SetFieldWidth(std::int32_t v) = 0;
    virtual void SetFieldKey(bool v) = 0;
    virtual void SetPropName(const std::string& v) = 0;
    virtual void SetTag(const std::string& v) = 0;
    virtual void SetVisible(bool v) = 0;
    virtual void SetFix(bool v) = 0;
    virtual void SetIsMust(bool v) = 0;
    virtual void SetIsImport(bool v) = 0;
    virtual void SetIsExport(bool v) = 0;
    virtual void SetEnable(bool v) = 0;
    virtual void Assign(IColumnInfo* source) = 0;
    virtual void Clear() = 0;
    // Sets sixteen properties in one call. The five flags after the caption run visible, fix,
    // isMust, isImport, isExport, and the compiler cannot notice two of them swapped. The width
    // near the end is the column's own, while fieldWidth comes earlier, before fieldKey.
    virtual void Setup(const std::string& caption, bool visible, bool fix, bool isMust, bool isImport, bool isExport,
                       std::int32_t columnType, const std::string& propName, const std::string& fieldName,
                       std::int32_t fieldType, const std::string& fieldDef, std::int32_t fieldWidth, bool fieldKey,
                       std::int32_t width, bool enable, const std::string& tag, ComPtr<IColumnInfo>& out) = 0;
    // Editable is not among the parameters of Setup, so a column built that way needs a separate
    // SetEditable call when the value matters.
    virtual bool GetEditable() = 0;
    virtual void SetEditable(bool v) = 0;

protected:
    ~IColumnInfo() = default;
};

// Registered under the GUID text of IItems; its own identity differs so QueryInterface can tell them apart.
struct IColumnInfos : virtual IInterface {
    // Equals the GUID of IItems with its last group raised by one, 523F to 5240. Use this one with
    // QueryInterface.
    static constexpr Guid IID = Guid::parse("{0D9245BA-BE8E-4BD3-A675-9062D92C5240}");
    // The GUID to look the service up by. Passing it to QueryInterface would ask for IItems
    // instead. It is taken from IItems::IID, so IItems must be declared first and a change there
    // carries over to here.
    static constexpr Guid ServiceIID = IItems::IID;
    virtual int GetCount() = 0;
    virtual void GetColumn(int index, ComPtr<IColumnInfo>& out) = 0;
    virtual void SetColumn(int index, IColumnInfo* column) = 0;
    virtual TBusinessObject* GetObject() = 0;
    virtual bool Init(const std::string& fileName) = 0;
    virtual void Clear() = 0;
    virtual void Delete(int index) = 0;
    virtual void Exchange(int index1, int index2) = 0;
    virtual void First(ComPtr<IColumnInfo>& out) = 0;
    virtual int IndexOf(IColumnInfo* column) = 0;
    virtual int IndexOfCaption(const std::string& caption) = 0;
    virtual int IndexOfPropName(const std::string& propName) = 0;
    virtual int IndexOfFieldName(const std::string& fieldName) = 0;
    // This and the five lookups after it translate between caption, property name and field name
    // in both directions. They return nothing to say whether a column was found, so use the
    // matching IndexOf lookup where a missing column must be told from an empty text.
    virtual void GetCaptionByPropName(const std::string& propName, std::string& out) = 0;
    virtual void GetFieldNameByPropName(const std::string& propName, std::string& out) = 0;
    virtual void GetPropNameByCaption(const std::string& caption, std::string& out) = 0;
    virtual void GetFieldNameByCaption(const std::string& caption, std::string& out) = 0;
    virtual void GetPropNameByFieldName(const std::string& fieldName, std::string& out) = 0;
    virtual void GetCaptionByFieldName(const std::string& fieldName, std::string& out) = 0;
    virtual int Add(IColumnInfo* column) = 0;
    virtual void Insert(int index, IColumnInfo* column) = 0;
    virtual void Last(ComPtr<IColumnInfo>& out) = 0;
    virtual int Remove(IColumnInfo* column) = 0;
    virtual void Assign(IColumnInfos* source) = 0;

protected:
    ~IColumnInfos() = default;
};

// Works with two lists: the source with the records, and the page items that hold the part to
// show. A view can bind to the second and leave the moving between pages to this object.
struct IPageInfo : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{C212DB2E-E0F7-48E7-8C73-B67C657D6778}");
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;
    virtual std::int32_t GetTotalCount() = 0;
    virtual std::int32_t GetPageCount() = 0;
    virtual std::int32_t GetPageSize() = 0;
    virtual std::int32_t GetCurrentPage() = 0;
    virtual void GetSource(ComPtr<IItems>& out) = 0;
    virtual void GetPageItems(ComPtr<IItems>& out) = 0;
    virtual void SetCurrentPage(std::int32_t page) = 0;
    virtual void SetPageSize(std::int32_t size) = 0;
    virtual TBusinessObject* GetObject() = 0;
    // The caller supplies the list that receives the page, so a view can go on using a list it
    // already holds.
    virtual std::int32_t Init(IItems* source, IItems* pageItems, std::int32_t pageSize) = 0;
    virtual bool NextPage() = 0;
    virtual bool PriorPage() = 0;
    virtual void GotoPage(std::int32_t page) = 0;
    virtual bool IsLastPage() = 0;
    virtual bool IsFirstPage() = 0;
    virtual void BuildPage() = 0;
    // Takes no page list, so the caller has to fetch the one in use through GetPageItems.
    virtual std::int32_t InitWithNewPage(IItems* source, std::int32_t pageSize) = 0;
    // The total can be set on its own and may therefore differ from the count of the source list;
    // do not use it as an index limit for that list.
    virtual void SetTotalCount(std::int32_t count) = 0;
    virtual void SetBounds(std::int32_t a, std::int32_t b) = 0;
    virtual void GetBounds(std::int32_t& a, std::int32_t& b) = 0;

protected:
    ~IPageInfo() = default;
};

// Carries the settings of an import as three texts and a number. The interface gives them no
// meaning, so the code that fills them and the import that reads them must agree on it.
struct IImportInfo : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{56B7423F-4B0F-4D90-98AF-FC5B2749739E}");
    virtual void GetImportText1(std::string& out) = 0;
    virtual std::int32_t GetImportNumber() = 0;
    virtual void GetImportText2(std::string& out) = 0;
    virtual void GetImportText3(std::string& out) = 0;
    virtual void SetImportText1(const std::string& v) = 0;
    virtual void SetImportNumber(std::int32_t v) = 0;
    virtual void SetImportText2(const std::string& v) = 0;
    virtual void SetImportText3(const std::string& v) = 0;
    virtual TBusinessObject* GetObject() = 0;
    virtual void Reset() = 0;

protected:
    ~IImportInfo() = default;
};

// Bundles the target file, the options and the records of an export, so that an operation needs a
// single parameter for them. When an object is used again, call Reset first so that settings of
// the previous export do not carry over.
struct IExportInfo : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{06DAD754-41BD-4A19-B6E8-EBA7A050950F}");
    virtual void GetFileName(std::string& out) = 0;
    virtual std::int32_t GetExportNumber() = 0;
    virtual std::int32_t GetExportMode() = 0;
    virtual void GetExportText(std::string& out) = 0;
    virtual void GetExportItems(ComPtr<IItems>& out) = 0;
    virtual void SetFileName(const std::string& v) = 0;
    virtual void SetExportNumber(std::int32_t v) = 0;
    virtual void SetExportMode(std::int32_t v) = 0;
    virtual void SetExportItems(IItems* v) = 0;
    virtual void SetExportText(const std::string& v) = 0;
    virtual TBusinessObject* GetObject() = 0;
    virtual void Reset() = 0;

protected:
    ~IExportInfo() = default;
};

// Carries the GUID text of IExportInfo with operations of its own.
struct IPrintInfo : virtual IInterface {
    // One above the GUID of IExportInfo in its last digits, 950F to 9510, so that QueryInterface
    // can tell the two apart although ServiceIID is the same for both.
    static constexpr Guid IID = Guid::parse("{06DAD754-41BD-4A19-B6E8-EBA7A0509510}");
    static constexpr Guid ServiceIID = IExportInfo::IID;
    virtual std::int32_t GetPrintNumber2() = 0;
    virtual std::int32_t GetPrintNumber1() = 0;
    virtual void GetPrintText(std::string& out) = 0;
    // Comes back as plain IInterface because the thing to print may be of different kinds; the
    // printing code has to ask it for the interface it needs.
    virtual void GetPrintObject(ComPtr<IInterface>& out) = 0;
    virtual void SetPrintNumber2(std::int32_t v) = 0;
    virtual void SetPrintNumber1(std::int32_t v) = 0;
    virtual void SetPrintObject(IInterface* v) = 0;
    virtual void SetPrintText(const std::string& v) = 0;
    virtual TBusinessObject* GetObject() = 0;
    virtual void Reset() = 0;

protected:
    ~IPrintInfo() = default;
};

// Listener of a configuration object's changes: sees the collected (name; new, old) entries
// before they are applied and may change them.
struct ChangeHandler {
    // The list is passed as a reference to the smart pointer, so a listener can put another list
    // in its place as well as edit the entries. Code that calls several listeners must go on with
    // the pointer as the last one left it.
    void (*proc)(void* context, IInterface* sender, ComPtr<INamedStringList>& changes) = nullptr;
    void* context = nullptr;
    explicit operator bool() const { return proc != nullptr; }
};

// Base contract of configuration objects: listeners register under a name, and changes can be
// grouped between BeginUpdate and EndUpdate.
struct IBaseGlobalVar : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{C37BA75E-5542-4640-9DF1-A5D237A07273}");
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;
    virtual std::int32_t Init(const std::string& arg1, const std::string& arg2) = 0;  // 0 or -1
    virtual void RegisterChangeNotify(const std::string& name, const ChangeHandler& handler) = 0;
    // Takes the handler as well as the name, so pass the same procedure and context as at
    // registration. Do this before the context object is destroyed, since the registration holds
    // no more than a raw pointer to it.
    virtual void UnregisterChangeNotify(const std::string& name, const ChangeHandler& handler) = 0;
    // Close it with EndUpdate to keep the changes or CancelUpdate to drop them, on error paths
    // too: a business-object setter that throws in between would otherwise skip the closing call.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void CancelUpdate() = 0;

protected:
    ~IBaseGlobalVar() = default;
};

// The progress sink of long operations. The first sixteen operations answer a value, the rest
// are commands.
struct IProgressView : virtual IInterface {
    // The numbers after the operations give their place in the declaration order, so keep the two
    // in step. Among the commands from 17 on, ProcessMessages alone returns a value.
    static constexpr Guid IID = Guid::parse("{561CB6B8-48AF-45E4-8D55-826A5F8A4BF3}");
    virtual std::int32_t GetPosition() = 0;                          // 1
    virtual void GetText(std::string& out) = 0;                      // 2
    virtual std::int32_t GetMax() = 0;                               // 3
    virtual std::int32_t GetMin() = 0;                               // 4
    virtual std::int32_t GetStep() = 0;                              // 5
    virtual bool IsVisible() = 0;                                    // 6
    virtual bool IsCancelled() = 0;                                  // 7
    virtual std::int32_t GetPhaseFrom() = 0;                         // 8
    virtual std::int32_t GetPhaseTo() = 0;                           // 9
    // std::intptr_t is as wide as a pointer, so a native handle fits in 32-bit and 64-bit builds;
    // storing it in a std::int32_t could cut it off.
    virtual std::intptr_t GetHandle() = 0;                           // 10
    virtual void GetItemText(std::int32_t index, std::string& out) = 0;   // 11
    virtual void GetPhaseText(std::int32_t index, std::string& out) = 0;  // 12
    virtual void GetCaption(std::string& out) = 0;                   // 13
    virtual std::int32_t GetPercent() = 0;                           // 14
    virtual std::int32_t GetSubPosition() = 0;                       // 15
    virtual std::int32_t GetSubMax() = 0;                            // 16
    virtual void Prepare() = 0;                                      // 17
    virtual void Start(const std::string& text, std::int32_t max, const std::string& caption) = 0;  // 18
    virtual void SetPosition(std::int32_t position) = 0;             // 19
    virtual void SetMax(std::int32_t max) = 0;                       // 20
    virtual void SetMin(std::int32_t min) = 0;                       // 21
    virtual void SetText(const std::string& text) = 0;               // 22
    virtual void SetCaption(const std::string& caption) = 0;         // 23
    virtual void SetStep(std::int32_t step) = 0;                     // 24
    virtual void StepIt() = 0;                                       // 25
    // Pair it with EndPhase, also when the inner work fails, or later progress would still be
    // confined to the sub-range.
    virtual void BeginPhase(std::int32_t from, std::int32_t to) = 0; // 26: a sub-range of the bar
    virtual void EndPhase() = 0;                                     // 27
    virtual void SetSubPosition(std::int32_t position) = 0;          // 28
    virtual void SetSubMax(std::int32_t max) = 0;                    // 29
    virtual void Show() = 0;                                         // 30
    virtual void Hide() = 0;                                         // 31
    virtual void ShowProgress(const std::string& text, std::int32_t max, const std::string& caption) = 0;  // 32
    virtual void Cancel() = 0;                                       // 33
    // Its sense is the reverse of IsCancelled: a working loop continues on true and stops on
    // false.
    virtual bool ProcessMessages() = 0;                              // 34: true to go on
    virtual void SetCancelEnabled(bool enabled) = 0;                 // 35
    virtual void Finish() = 0;                                       // 36
    // Gives position and maximum together, so a caller need not make two calls between which the
    // new position would stand against the old maximum.
    virtual void SetProgress(std::int32_t position, std::int32_t max) = 0;  // 37
    virtual void HideProgress() = 0;                                 // 38

protected:
    ~IProgressView() = default;
};

}  // namespace qwt
