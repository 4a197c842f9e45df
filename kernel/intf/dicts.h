/*
 * Fixes the contracts through which other code asks the income-item, document-type and small
 * dictionaries for their codes and names; it holds no data and no logic. A caller fills a
 * dictionary with the inherited UpdateDict, which reports failure by -1 and GetErrorInfo, and then
 * asks for texts that come back through the out argument. The text getters return void, so an
 * empty out is the one sign that nothing was found. Virtual inheritance gives an implementing
 * object a single IBaseCodeDict and a single ICodeDict part, however many of these interfaces it
 * joins. Declaration order is part of the contract, since calls go by slot.
 */
#pragma once
// The interfaces of the income-item, identity-document-type and small built-in dictionaries.
// Each dictionary's own operations follow those of IBaseCodeDict in slot order. Text results
// are UTF-8 and empty when there is nothing to give.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/dictbase.h"
#include "kernel/intf/servicefactory.h"

namespace qwt {

// Income items (所得项目): the rows with their tax-item codes (征收品目代码), the non-wage set
// and one fixed getter per item the business libraries handle themselves ("DM" the code, "MC"
// the name).
struct ISDXMCodeDict : virtual IBaseCodeDict {
    // The id stands for this exact list of operations in this exact order. A caller built against
    // it calls by slot, so reordering, removing or inserting an operation under the same id makes
    // that caller reach the wrong one. The text is parsed at compile time, and an interface copied
    // from this one needs an id of its own.
    static constexpr Guid IID = Guid::parse("{5CAC0D06-FC8F-44E0-8DA0-0B747C5E48A8}");
    using Parent = IBaseCodeDict;
    // The three look-ups differ in the key they take: a name, a code, or a text that may be
    // either. The result is the tax-item code, which is not the item's own code; that one comes
    // from the inherited GetCodeByName.
    virtual void GetZSPMDMByName(const std::string& name, std::string& out) = 0;
    virtual void GetZSPMDMByCode(const std::string& code, std::string& out) = 0;
    virtual void GetZSPMDMByAny(const std::string& text, std::string& out) = 0;
    virtual void GetSDXMDMNew(const std::string& code, std::string& out) = 0;
    // The digits in these getters are part of the method name, so the item is chosen when the
    // caller is compiled. For a code held in a variable use the inherited GetNameByCode instead of
    // a chain of comparisons over these.
    virtual void Get0800DM(std::string& out) = 0;
    virtual void Get0800MC(std::string& out) = 0;
    virtual void Get0900DM(std::string& out) = 0;
    virtual void Get0900MC(std::string& out) = 0;
    virtual void Get0500DM(std::string& out) = 0;
    virtual void Get0500MC(std::string& out) = 0;
    virtual void Get0701DM(std::string& out) = 0;
    virtual void Get0701MC(std::string& out) = 0;
    // The matching name getter is not the next slot: Get0400MC follows Get0600MC, with eight
    // getters in between. Bringing the pair together would move those eight by one slot each.
    virtual void Get0400DM(std::string& out) = 0;
    virtual void Get1001DM(std::string& out) = 0;
    virtual void Get1001MC(std::string& out) = 0;
    virtual void Get0904DM(std::string& out) = 0;
    virtual void Get0904MC(std::string& out) = 0;
    virtual void Get9901DM(std::string& out) = 0;
    virtual void Get9901MC(std::string& out) = 0;
    virtual void Get0600DM(std::string& out) = 0;
    virtual void Get0600MC(std::string& out) = 0;
    virtual void Get0400MC(std::string& out) = 0;
    virtual void Get0101DM(std::string& out) = 0;
    virtual void Get0101MC(std::string& out) = 0;
    virtual void Get0102DM(std::string& out) = 0;
    virtual void Get0102MC(std::string& out) = 0;
    virtual void Get0103DM(std::string& out) = 0;
    virtual void Get0103MC(std::string& out) = 0;
    virtual void Get0104DM(std::string& out) = 0;
    virtual void Get0104MC(std::string& out) = 0;
    virtual void Get0105DM(std::string& out) = 0;
    virtual void Get0105MC(std::string& out) = 0;
    virtual void Get0106DM(std::string& out) = 0;
    virtual void Get0106MC(std::string& out) = 0;
    virtual void Get0107DM(std::string& out) = 0;
    virtual void Get0107MC(std::string& out) = 0;
    virtual void Get0108DM(std::string& out) = 0;
    virtual void Get0108MC(std::string& out) = 0;
    virtual void Get0109DM(std::string& out) = 0;
    virtual void Get0109MC(std::string& out) = 0;
    virtual void Get0110DM(std::string& out) = 0;
    virtual void Get0110MC(std::string& out) = 0;
    virtual void Get0111DM(std::string& out) = 0;
    virtual void Get0111MC(std::string& out) = 0;
    virtual void Get0903DM(std::string& out) = 0;
    virtual void Get0903MC(std::string& out) = 0;
    // This pair and the next carry letters where their neighbours carry digits, so a search for
    // getters by item number does not find them.
    virtual void GetQYNJDM(std::string& out) = 0;
    virtual void GetQYNJMC(std::string& out) = 0;
    virtual void GetZYNJDM(std::string& out) = 0;
    virtual void GetZYNJMC(std::string& out) = 0;
    virtual void Get0100DM(std::string& out) = 0;
    virtual void Get0100MC(std::string& out) = 0;
    virtual void Get0200DM(std::string& out) = 0;
    virtual void Get0200MC(std::string& out) = 0;
    virtual void Get0301DM(std::string& out) = 0;
    virtual void Get0301MC(std::string& out) = 0;
    virtual void Get0902DM(std::string& out) = 0;
    virtual void Get0902MC(std::string& out) = 0;
    // Answers for one code, while the two operations after it give the whole non-wage set as a
    // single text, once as codes and once as names.
    virtual bool IsFGZSDXM(const std::string& code) = 0;
    // The caller supplies the separator and the quote, unlike GetCodesText, whose entries end with
    // CR LF. Code that splits such a list at line ends therefore cannot take this result as it is
    // unless the caller asked for that separator.
    virtual void GetFGZSDXMDMText(const std::string& separator, const std::string& quote, std::string& out) = 0;
    virtual void GetFGZSDXMMCText(const std::string& separator, const std::string& quote, std::string& out) = 0;
    // Takes several codes in one text, where GetNameByCode takes a single one; a whole list handed
    // to GetNameByCode would be looked up as one code.
    virtual void GetMCByDMList(const std::string& codes, std::string& out) = 0;
    // From here to GetZMDMByMC the operations work one level below the rows: the first argument
    // picks the item, and a second one, where there is one, picks an entry beneath it. The same
    // sub-code has to be passed with its item code, as it is not a key by itself.
    virtual void GetZMMCText(const std::string& code, std::string& out) = 0;
    virtual void GetZMDMText(const std::string& code, std::string& out) = 0;
    // The index has a meaning only together with the item code it was asked for. No operation of
    // this interface takes an index back, so an entry is read by its sub-code or sub-name.
    virtual std::int32_t IndexOfZMDM(const std::string& code, const std::string& subCode) = 0;
    virtual std::int32_t IndexOfZMMC(const std::string& code, const std::string& subName) = 0;
    virtual std::int32_t GetZMCount(const std::string& code) = 0;
    // This and GetZMDMByMC are opposite directions of one look-up: sub-code to sub-name here,
    // sub-name to sub-code there.
    virtual void GetZMMCByDM(const std::string& code, const std::string& subCode, std::string& out) = 0;
    virtual void GetZMDMByMC(const std::string& code, const std::string& subName, std::string& out) = 0;
    virtual void Get0801DM(std::string& out) = 0;
    virtual void Get0801MC(std::string& out) = 0;
    virtual void Get0899DM(std::string& out) = 0;
    virtual void Get0899MC(std::string& out) = 0;
    virtual void Get0905DM(std::string& out) = 0;
    virtual void Get0905MC(std::string& out) = 0;
    virtual void Get0901DM(std::string& out) = 0;
    virtual void Get0901MC(std::string& out) = 0;
    virtual void Get0999DM(std::string& out) = 0;
    virtual void Get0999MC(std::string& out) = 0;
    virtual void Get9999DM(std::string& out) = 0;
    virtual void Get9999MC(std::string& out) = 0;
    virtual void Get0702DM(std::string& out) = 0;
    virtual void Get0702MC(std::string& out) = 0;
    virtual void Get0703DM(std::string& out) = 0;
    virtual void Get0703MC(std::string& out) = 0;
    virtual void Get0704DM(std::string& out) = 0;
    virtual void Get0704MC(std::string& out) = 0;
    virtual void Get0705DM(std::string& out) = 0;
    virtual void Get0705MC(std::string& out) = 0;
    virtual void Get0706DM(std::string& out) = 0;
    virtual void Get0706MC(std::string& out) = 0;
    virtual void Get0707DM(std::string& out) = 0;
    virtual void Get0707MC(std::string& out) = 0;
    virtual void Get0799DM(std::string& out) = 0;
    virtual void Get0799MC(std::string& out) = 0;
    virtual void Get1002DM(std::string& out) = 0;
    virtual void Get1002MC(std::string& out) = 0;
    virtual void Get1003DM(std::string& out) = 0;
    virtual void Get1003MC(std::string& out) = 0;
    virtual void Get1004DM(std::string& out) = 0;
    virtual void Get1004MC(std::string& out) = 0;
    virtual void Get1005DM(std::string& out) = 0;
    virtual void Get1005MC(std::string& out) = 0;
    virtual void Get1006DM(std::string& out) = 0;
    virtual void Get1006MC(std::string& out) = 0;
    virtual void Get1099DM(std::string& out) = 0;
    virtual void Get1099MC(std::string& out) = 0;
    // The four codes come first and the four names after them, so a name lies four slots behind
    // its code here, not one as in most pairs above.
    virtual void Get0401DM(std::string& out) = 0;
    virtual void Get0402DM(std::string& out) = 0;
    virtual void Get0403DM(std::string& out) = 0;
    virtual void Get0499DM(std::string& out) = 0;
    virtual void Get0401MC(std::string& out) = 0;
    virtual void Get0402MC(std::string& out) = 0;
    virtual void Get0403MC(std::string& out) = 0;
    virtual void Get0499MC(std::string& out) = 0;
    virtual void Get0708DM(std::string& out) = 0;
    virtual void Get0708MC(std::string& out) = 0;
    virtual void Get0112DM(std::string& out) = 0;
    virtual void Get0112MC(std::string& out) = 0;
    virtual void Get0113DM(std::string& out) = 0;
    virtual void Get0113MC(std::string& out) = 0;
    virtual void Get0709DM(std::string& out) = 0;
    virtual void Get0709MC(std::string& out) = 0;
    virtual void Get0114DM(std::string& out) = 0;
    virtual void Get0114MC(std::string& out) = 0;
    virtual void Get1008DM(std::string& out) = 0;
    virtual void Get1008MC(std::string& out) = 0;
    // The getters are not in numeric order, as 0489 after 1008 shows. A getter added behind the
    // last one leaves the earlier slots where they are; one sorted in by its number would shift
    // everything after it.
    virtual void Get0489DM(std::string& out) = 0;
    virtual void Get0489MC(std::string& out) = 0;

protected:
    // Protected and not virtual, so deleting through a pointer to this interface does not compile.
    // Holders keep the object by reference through ComPtr and let the count end its life.
    ~ISDXMCodeDict() = default;
};

// Identity-document types (证件类型): registration types, the type "50" (特殊证件类型) with the
// pseudo-identities of collective payees, and the lists other libraries show or test against.
struct IZZLXCodeDict : virtual IBaseCodeDict {
    static constexpr Guid IID = Guid::parse("{46D41499-3F9C-4B9E-BFFD-B9F5D82676DB}");
    using Parent = IBaseCodeDict;
    // A row has two codes, and these two operations translate between them in opposite directions.
    // Both are plain strings, so the compiler does not notice when one is passed for the other.
    // The inherited look-ups by code take the row's own code, not the new one.
    virtual void GetNewDMByDM(const std::string& code, std::string& out) = 0;
    virtual void GetDMByNewDM(const std::string& newCode, std::string& out) = 0;
    virtual void GetHXSCBZText(std::string& out) = 0;
    virtual void GetFSFZZZLXMCText(std::string& out) = 0;
    // The default is given as a name and has no code getter beside it; a caller that stores codes
    // turns it into one with GetCodeByName.
    virtual void GetDefaultZZLXMC(std::string& out) = 0;
    // Gives one code; GetJMSFZDMText further down has nearly the same name but gives a list and
    // takes a separator and a quote.
    virtual void GetJMSFZDM(std::string& out) = 0;
    virtual void GetJMSFZMC(std::string& out) = 0;
    virtual void GetSFZWord(std::string& out) = 0;
    virtual void Get208DM(std::string& out) = 0;
    virtual void Get208MC(std::string& out) = 0;
    virtual void Get227DM(std::string& out) = 0;
    virtual void Get227MC(std::string& out) = 0;
    virtual void Get30DM(std::string& out) = 0;
    virtual void Get30MC(std::string& out) = 0;
    virtual void Get210DM(std::string& out) = 0;
    virtual void Get210MC(std::string& out) = 0;
    virtual void Get213DM(std::string& out) = 0;
    virtual void Get213MC(std::string& out) = 0;
    virtual void Get40DM(std::string& out) = 0;
    virtual void Get40MC(std::string& out) = 0;
    virtual void Get99DM(std::string& out) = 0;
    virtual void Get99MC(std::string& out) = 0;
    virtual void GetTSZJDM(std::string& out) = 0;
    virtual void GetTSZJMC(std::string& out) = 0;
    // NCXYS, SSGSGDZ and later HZSB each have a ZJHM, an MC and a Key getter. The slots do not run
    // in the same order for each: NCXYS and SSGSGDZ are interleaved, and HZSB begins with its Key.
    virtual void GetNCXYSZJHM(std::string& out) = 0;
    virtual void GetSSGSGDZZJHM(std::string& out) = 0;
    virtual void GetSSGSGDZMC(std::string& out) = 0;
    virtual void GetNCXYSMC(std::string& out) = 0;
    virtual void GetSSGSGDZKey(std::string& out) = 0;
    virtual void GetNCXYSKey(std::string& out) = 0;
    // Searches the new codes, whereas the inherited IndexOfCode searches the rows' own codes; the
    // same text can give different answers in the two.
    virtual std::int32_t IndexOfNewDM(const std::string& newCode) = 0;
    virtual bool IsFJMSFZ(const std::string& code) = 0;
    // The caller decides how the codes are separated and quoted. GetFSFZZZLXMCText, the list of
    // names, has no such arguments, so the two texts cannot be assumed to split in the same way.
    virtual void GetFSFZZZLXDMText(const std::string& separator, const std::string& quote, std::string& out) = 0;
    virtual void GetJMSFZDMText(const std::string& separator, const std::string& quote, std::string& out) = 0;
    virtual void Get203DM(std::string& out) = 0;
    virtual void Get203MC(std::string& out) = 0;
    virtual void Get219DM(std::string& out) = 0;
    virtual void Get219MC(std::string& out) = 0;
    // 221 stands before 220, so a table of slots built in numeric order would swap the two pairs.
    virtual void Get221DM(std::string& out) = 0;
    virtual void Get221MC(std::string& out) = 0;
    virtual void Get220DM(std::string& out) = 0;
    virtual void Get220MC(std::string& out) = 0;
    virtual void Get233DM(std::string& out) = 0;
    virtual void Get233MC(std::string& out) = 0;
    virtual void GetHZSBKey(std::string& out) = 0;
    virtual void GetHZSBZJHM(std::string& out) = 0;
    virtual void GetHZSBMC(std::string& out) = 0;
    virtual void GetYJJLZMC(std::string& out) = 0;
    virtual void GetZRRDJZCLXByCode(const std::string& code, std::string& out) = 0;
    // Hands out a list object where the other operations give text or a number. The signature does
    // not promise a private copy, so a caller that wants to change the entries should copy them
    // first.
    virtual void GetSFDSFJYList(ComPtr<IStringList>& out) = 0;
    virtual void Get237DM(std::string& out) = 0;
    virtual void Get237MC(std::string& out) = 0;
    virtual void Get238DM(std::string& out) = 0;
    virtual void Get238MC(std::string& out) = 0;
    // Name in, name out: a caller holding a code has to go through GetNameByCode first.
    virtual void GetRelatedZZLXMC(const std::string& name, std::string& out) = 0;
    virtual void Get239DM(std::string& out) = 0;
    virtual void Get239MC(std::string& out) = 0;
    virtual void Get240DM(std::string& out) = 0;
    virtual void Get240MC(std::string& out) = 0;
    virtual void Get241DM(std::string& out) = 0;
    virtual void Get241MC(std::string& out) = 0;
    virtual void Get299DM(std::string& out) = 0;
    virtual void Get299MC(std::string& out) = 0;

protected:
    ~IZZLXCodeDict() = default;
};

// Employment type of a payee.
struct IRZSGCYLXCodeDict : virtual IBaseCodeDict {
    static constexpr Guid IID = Guid::parse("{AF37BD44-4B45-456B-BA4D-27D046B88835}");
    using Parent = IBaseCodeDict;
    // These getters give codes without names; for display, pass the result to GetNameByCode. Test
    // the result for empty before comparing it with a stored code, because a record whose code was
    // never set would otherwise match.
    virtual void GetEmployeeCode(std::string& out) = 0;
    virtual void GetInsuranceAgentCode(std::string& out) = 0;
    virtual void GetSecuritiesBrokerCode(std::string& out) = 0;
    virtual void GetOtherEmploymentCode(std::string& out) = 0;
    virtual void GetInternCode(std::string& out) = 0;

protected:
    ~IRZSGCYLXCodeDict() = default;
};

// Tax-related reason of a person.
struct ISSSYCodeDict : virtual IBaseCodeDict {
    static constexpr Guid IID = Guid::parse("{27151928-5F68-42D8-A709-51A5CD335A2F}");
    using Parent = IBaseCodeDict;
    // Both operations convert a whole list held in one text, in opposite directions. The inherited
    // GetCodeByName and GetNameByCode treat their argument as a single entry, so a list given to
    // them would be searched for as one long name or code.
    virtual void CodeListByNameList(const std::string& names, std::string& out) = 0;
    virtual void NameListByCodeList(const std::string& codes, std::string& out) = 0;

protected:
    ~ISSSYCodeDict() = default;
};

// Accumulated days of residence.
struct ILJJZTSCodeDict : virtual IBaseCodeDict {
    static constexpr Guid IID = Guid::parse("{26897074-2AD0-4DDE-AC98-016E9B509A27}");
    using Parent = IBaseCodeDict;
    // Going by the names, the classes overlap, so a number of days does not settle the code: 60
    // days fits both NotOver90 and NotOver183, while 120 days fits Over90Under183 and NotOver183.
    // The caller has to know which set of classes applies before it picks a getter.
    virtual void GetNotOver90Code(std::string& out) = 0;
    virtual void GetNotOver90Name(std::string& out) = 0;
    virtual void GetOver90Under183Code(std::string& out) = 0;
    virtual void GetOver90Under183Name(std::string& out) = 0;
    virtual void GetNotOver183Code(std::string& out) = 0;
    virtual void GetNotOver183Name(std::string& out) = 0;
    virtual void GetUnderSixYearsCode(std::string& out) = 0;
    virtual void GetUnderSixYearsName(std::string& out) = 0;
    virtual void GetSixYearsCode(std::string& out) = 0;
    virtual void GetSixYearsName(std::string& out) = 0;
    virtual void GetTreatyResidentCode(std::string& out) = 0;
    virtual void GetTreatyResidentName(std::string& out) = 0;

protected:
    ~ILJJZTSCodeDict() = default;
};

// Declaration mode.
struct ISBFSCodeDict : virtual IBaseCodeDict {
    static constexpr Guid IID = Guid::parse("{FC46FABC-8784-4D48-9056-B68C542ECD61}");
    using Parent = IBaseCodeDict;
    // Compare a stored mode with these results instead of with literals. When a mode arrives as
    // text, GetCodeByNameEx turns an unknown one into the default code, so use GetCodeByName where
    // an unknown text must be noticed.
    virtual void GetDetailDeclareCode(std::string& out) = 0;
    virtual void GetSummaryDeclareCode(std::string& out) = 0;

protected:
    ~ISBFSCodeDict() = default;
};

// Deduction ratio.
struct IKCBLCodeDict : virtual IBaseCodeDict {
    static constexpr Guid IID = Guid::parse("{7C034471-BE6B-458C-8AC3-45EB93F3579C}");
    using Parent = IBaseCodeDict;
    // The result is the code of a row and not a ratio to calculate with. It also differs from the
    // similarly named LZBLCode_30 of IYXLZJZECodeDict, which returns a row index as a number.
    virtual void GetKCBLCode_30(std::string& out) = 0;
    virtual void GetKCBLCode_100(std::string& out) = 0;

protected:
    ~IKCBLCodeDict() = default;
};

// Employment situation in the year of first hire.
struct IRZNDJYQKCodeDict : virtual IBaseCodeDict {
    static constexpr Guid IID = Guid::parse("{6C3176B1-3BC0-42E8-A893-835E77DD4CA2}");
    using Parent = IBaseCodeDict;
    // RZNDJYQK is also a key in the parameter text of CalcWageAnnualAccumulateJCFY, so check that
    // calculation before changing what these codes are.
    virtual void GetStudentHireCode(std::string& out) = 0;
    virtual void GetOtherHireCode(std::string& out) = 0;

protected:
    ~IRZNDJYQKCodeDict() = default;
};

// State of an invitation confirmation.
struct IYQQRZTCodeDict : virtual IBaseCodeDict {
    static constexpr Guid IID = Guid::parse("{D2E8BA38-8763-4D0E-A5F6-6A764C960D3D}");
    using Parent = IBaseCodeDict;
    // The four getters name states and nothing more; no operation here moves an invitation from
    // one state to the next or checks that a change is allowed.
    virtual void GetNotSentCode(std::string& out) = 0;
    virtual void GetPendingCode(std::string& out) = 0;
    virtual void GetAgreedCode(std::string& out) = 0;
    virtual void GetDisagreedCode(std::string& out) = 0;

protected:
    ~IYQQRZTCodeDict() = default;
};

// Kind of a tax payment.
struct ISKZLCodeDict : virtual IBaseCodeDict {
    static constexpr Guid IID = Guid::parse("{6A3BB817-8098-4052-BDB6-29C358892F5C}");
    using Parent = IBaseCodeDict;
    // Gives the code for a kind of payment, not the tax-item code of an income item, which comes
    // from the ZSPMDM look-ups of ISDXMCodeDict.
    virtual void GetTaxCode(std::string& out) = 0;
    virtual void GetLateFeeCode(std::string& out) = 0;

protected:
    ~ISKZLCodeDict() = default;
};

// Kind of an online risk clearance.
struct IXSXZFXXCLXCodeDict : virtual IBaseCodeDict {
    static constexpr Guid IID = Guid::parse("{42D186FC-A358-42C6-84D9-A4E9568E4A8B}");
    using Parent = IBaseCodeDict;
    // Revoked has a code of its own, so a test against the not-cleared code alone passes over
    // revoked entries.
    virtual void GetNotClearedCode(std::string& out) = 0;
    virtual void GetClearedCode(std::string& out) = 0;
    virtual void GetRevokedCode(std::string& out) = 0;

protected:
    ~IXSXZFXXCLXCodeDict() = default;
};

// Mode of receiving an annuity.
struct INJLQFSCodeDict : virtual IBaseCodeDict {
    static constexpr Guid IID = Guid::parse("{1B05848C-0845-4B2D-ACBE-886B51A5FECC}");
    using Parent = IBaseCodeDict;
    // The three results are codes to compare with, not numbers of months, so they must not be used
    // to spread an amount over a period.
    virtual void GetMonthlyCode(std::string& out) = 0;
    virtual void GetQuarterlyCode(std::string& out) = 0;
    virtual void GetYearlyCode(std::string& out) = 0;

protected:
    ~INJLQFSCodeDict() = default;
};

// Reason of receiving an annuity.
struct INJLQYYCodeDict : virtual IBaseCodeDict {
    static constexpr Guid IID = Guid::parse("{6CFDE7E1-E51C-4705-AA03-5521ECAD1EA2}");
    using Parent = IBaseCodeDict;
    // Emigration and death share one code, so the two cannot be told apart from the stored reason.
    virtual void GetEmigrationOrDeathCode(std::string& out) = 0;
    virtual void GetOtherReasonCode(std::string& out) = 0;

protected:
    ~INJLQYYCodeDict() = default;
};

}  // namespace qwt
