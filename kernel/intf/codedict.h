/*
 * Declares the abstract interface through which callers obtain dictionaries, with one getter for
 * each dictionary type named ahead of it. A caller passes an empty ComPtr of the matching type,
 * the getter fills it, and the lookups then go through that dictionary's own interface. The
 * getters share the held dictionaries with UpdateAllDict, so a call to it affects what later
 * getters hand out. The getters return no status; UpdateAllDict alone reports success or failure
 * by its result.
 */
#pragma once
// The code-dictionary service: the single door to every code list and the tax-formula
// dictionary. Each getter hands out the dictionary's interface, created and loaded on first
// request and kept; UpdateAllDict drops or reloads them when the company or the month changes.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"

namespace qwt {

// Dictionary interfaces: the base in kernel/intf/dictbase.h, the income items, document types
// and small built-in lists in kernel/intf/dicts.h, the tax formulas and parameters in
// kernel/intf/dictformula.h, the others in kernel/intf/dicts_*.h by family.
struct IZZLXCodeDict;
// These names are declared without their members, which is enough for the ComPtr references in the
// getters below and spares users of this header the family headers. Code that calls a dictionary,
// or owns a ComPtr to one, must include the header that defines it.
struct ISDXMCodeDict;
struct IGJDQCodeDict;
struct ISYGSCodeDict;
struct IZIWUCodeDict;
struct IXELICodeDict;
struct IXDSLCodeDict;
struct IZHCSCodeDict;
struct INSRZTCodeDict;
struct INSRXBCodeDict;
struct ISIFUCodeDict;
struct IJSGSCodeDict;
struct IXZQHDMCodeDict;
struct IFollowHelpCodeDict;
struct IJMXXCodeDict;
struct IInterLigentMatchDict;
struct IFQBALXCodeDict;
struct IYXLZJZECodeDict;
struct IDYBASBLBCodeDict;
struct IDYBASJLBCodeDict;
struct IDYBAJSCGCodeDict;
struct ITaxDeductCodeDict;
struct IJZDZCodeDict;
struct IBanksCodeDict;
struct IEduPhaseCodeDict;
struct IRelationShipCodeDict;
struct IXTCSCodeDict;
struct IJMXXYHCodeDict;
struct IFWZSLXCodeDict;
struct IDKFSCodeDict;
struct IJXJYLXCodeDict;
struct ICZFLXCodeDict;
struct ISYLRFTFSCodeDict;
struct INSRSFCodeDict;
struct IZFZJDKJECodeDict;
struct IZXFJKCCodeDict;
struct IJNRYZYZGCodeDict;
struct IZYJSRYZYZGCodeDict;
struct IRZSGCYLXCodeDict;
struct IHZSBKTXXCodeDict;
struct ISSSYCodeDict;
struct ILJJZTSCodeDict;
struct IQHAPPDownLoadUrlCodeDict;
struct ISBFSCodeDict;
struct IKCBLCodeDict;
struct IRZNDJYQKCodeDict;
struct IYQQRZTCodeDict;
struct ISKZLCodeDict;
struct IXSXZFXXCLXCodeDict;
struct INJLQFSCodeDict;
struct INJLQYYCodeDict;

// The base is inherited virtually so that a class implementing several interfaces holds a single
// IBusinessObject. In return, static_cast cannot go from an IBusinessObject pointer down to this
// interface.
struct ICodeDictService : virtual IBusinessObject {
    // The identity must be unique to this interface: if a copied declaration kept the same value,
    // a query by identity could not tell the two apart.
    static constexpr Guid IID = Guid::parse("{5E66734C-D7F6-412E-BB11-75A736E78733}");
    using Parent = IBusinessObject;
    // The getters return void and UpdateAllDict gives a bare 0 or -1, so this is the one member
    // declared here that can carry the reason for a failure.
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;
    // A ComPtr holds a counted reference, so a dictionary fetched before UpdateAllDict drops it
    // stays alive in the caller's hands with its old content. Fetch it again after an update
    // rather than keeping the pointer across one.
    virtual void GetZZLXCodeDict(ComPtr<IZZLXCodeDict>& out) = 0;
    virtual void GetSDXMCodeDict(ComPtr<ISDXMCodeDict>& out) = 0;
    virtual void GetGJDQCodeDict(ComPtr<IGJDQCodeDict>& out) = 0;
    virtual void GetSYGSCodeDict(ComPtr<ISYGSCodeDict>& out) = 0;
    virtual void GetZIWUCodeDict(ComPtr<IZIWUCodeDict>& out) = 0;
    virtual void GetXELICodeDict(ComPtr<IXELICodeDict>& out) = 0;
    virtual void GetXDSLCodeDict(ComPtr<IXDSLCodeDict>& out) = 0;
    virtual void GetZHCSCodeDict(ComPtr<IZHCSCodeDict>& out) = 0;
    virtual void GetNSRZTCodeDict(ComPtr<INSRZTCodeDict>& out) = 0;
    virtual void GetNSRXBCodeDict(ComPtr<INSRXBCodeDict>& out) = 0;
    virtual void GetSIFUCodeDict(ComPtr<ISIFUCodeDict>& out) = 0;
    virtual void GetJSGSCodeDict(ComPtr<IJSGSCodeDict>& out) = 0;
    virtual void GetXZQHDMCodeDict(ComPtr<IXZQHDMCodeDict>& out) = 0;
    virtual void GetFollowHelpCodeDict(ComPtr<IFollowHelpCodeDict>& out) = 0;
    virtual void GetJMXXCodeDict(ComPtr<IJMXXCodeDict>& out) = 0;
    // Drops or reloads the dictionaries held (Force goes to the reloads that take it); 0 or -1.
    virtual std::int32_t UpdateAllDict(std::int32_t force) = 0;
    // Virtual functions take their table slots in declaration order, and UpdateAllDict sits among
    // the getters. Inserting or moving a member shifts every slot after it, so implementers and
    // callers must be rebuilt together.
    virtual void GetInterLigentMatchDict(ComPtr<IInterLigentMatchDict>& out) = 0;
    virtual void GetFQBALXCodeDict(ComPtr<IFQBALXCodeDict>& out) = 0;
    virtual void GetYXLZJZECodeDict(ComPtr<IYXLZJZECodeDict>& out) = 0;
    // This name and the next differ in one letter, SBLB against SJLB. The out parameter is a
    // reference to a distinct ComPtr type, so passing the wrong one fails to compile.
    virtual void GetDYBASBLBCodeDict(ComPtr<IDYBASBLBCodeDict>& out) = 0;
    virtual void GetDYBASJLBCodeDict(ComPtr<IDYBASJLBCodeDict>& out) = 0;
    virtual void GetDYBAJSCGCodeDict(ComPtr<IDYBAJSCGCodeDict>& out) = 0;
    virtual void GetTaxDeductCodeDict(ComPtr<ITaxDeductCodeDict>& out) = 0;
    virtual void GetJZDZCodeDict(ComPtr<IJZDZCodeDict>& out) = 0;
    virtual void GetBanksCodeDict(ComPtr<IBanksCodeDict>& out) = 0;
    virtual void GetEduPhaseCodeDict(ComPtr<IEduPhaseCodeDict>& out) = 0;
    virtual void GetRelationShipCodeDict(ComPtr<IRelationShipCodeDict>& out) = 0;
    virtual void GetXTCSCodeDict(ComPtr<IXTCSCodeDict>& out) = 0;
    virtual void GetJMXXYHCodeDict(ComPtr<IJMXXYHCodeDict>& out) = 0;
    virtual void GetFWZSLXCodeDict(ComPtr<IFWZSLXCodeDict>& out) = 0;
    virtual void GetDKFSCodeDict(ComPtr<IDKFSCodeDict>& out) = 0;
    virtual void GetJXJYLXCodeDict(ComPtr<IJXJYLXCodeDict>& out) = 0;
    virtual void GetCZFLXCodeDict(ComPtr<ICZFLXCodeDict>& out) = 0;
    virtual void GetSYLRFTFSCodeDict(ComPtr<ISYLRFTFSCodeDict>& out) = 0;
    virtual void GetNSRSFCodeDict(ComPtr<INSRSFCodeDict>& out) = 0;
    virtual void GetZFZJDKJECodeDict(ComPtr<IZFZJDKJECodeDict>& out) = 0;
    virtual void GetZXFJKCCodeDict(ComPtr<IZXFJKCCodeDict>& out) = 0;
    virtual void GetJNRYZYZGCodeDict(ComPtr<IJNRYZYZGCodeDict>& out) = 0;
    virtual void GetZYJSRYZYZGCodeDict(ComPtr<IZYJSRYZYZGCodeDict>& out) = 0;
    virtual void GetRZSGCYLXCodeDict(ComPtr<IRZSGCYLXCodeDict>& out) = 0;
    virtual void GetHZSBKTXXCodeDict(ComPtr<IHZSBKTXXCodeDict>& out) = 0;
    virtual void GetSSSYCodeDict(ComPtr<ISSSYCodeDict>& out) = 0;
    virtual void GetLJJZTSCodeDict(ComPtr<ILJJZTSCodeDict>& out) = 0;
    virtual void GetQHAPPDownLoadUrlCodeDict(ComPtr<IQHAPPDownLoadUrlCodeDict>& out) = 0;
    virtual void GetSBFSCodeDict(ComPtr<ISBFSCodeDict>& out) = 0;
    virtual void GetKCBLCodeDict(ComPtr<IKCBLCodeDict>& out) = 0;
    virtual void GetRZNDJYQKCodeDict(ComPtr<IRZNDJYQKCodeDict>& out) = 0;
    virtual void GetYQQRZTCodeDict(ComPtr<IYQQRZTCodeDict>& out) = 0;
    virtual void GetSKZLCodeDict(ComPtr<ISKZLCodeDict>& out) = 0;
    virtual void GetXSXZFXXCLXCodeDict(ComPtr<IXSXZFXXCLXCodeDict>& out) = 0;
    virtual void GetNJLQFSCodeDict(ComPtr<INJLQFSCodeDict>& out) = 0;
    virtual void GetNJLQYYCodeDict(ComPtr<INJLQYYCodeDict>& out) = 0;

protected:
    // Being protected, the destructor stops callers from deleting the service through this
    // interface; they give up their reference instead.
    ~ICodeDictService() = default;
};

}  // namespace qwt
