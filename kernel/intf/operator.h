#pragma once
// The operator, menu and column-set services of the application services: the local operator
// record with its login password, the host menus' visibility, and the per-user column sets of
// the grids.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"

namespace qwt {

// The operator record (table CZYXXB, one row per installation). Setters change the record in
// memory; SaveUserInfo writes it. Results: 0 success, -1 failure with the reason in GetLastError.
struct ICZYManager : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{847FD422-DE46-450E-AED2-368BF7E2837E}");
    virtual void GetXM(std::string& out) = 0;
    virtual void SetXM(const std::string& value) = 0;
    virtual void GetSJ(std::string& out) = 0;
    virtual void SetSJ(const std::string& value) = 0;
    virtual void GetGDDH(std::string& out) = 0;
    virtual void SetGDDH(const std::string& value) = 0;
    virtual void GetLXDZ(std::string& out) = 0;
    virtual void SetLXDZ(const std::string& value) = 0;
    // The stored login password in its enciphered form (the base functions' DecodeSecretText
    // gives it back); empty when none is set.
    virtual void GetMM(std::string& out) = 0;
    virtual bool GetSFQY() = 0;
    virtual void SetSFQY(bool value) = 0;
    virtual bool GetSFJZMM() = 0;
    virtual void SetSFJZMM(bool value) = 0;
    virtual std::int32_t GetSZBZ() = 0;
    virtual void SetSZBZ(std::int32_t value) = 0;
    virtual std::int32_t GetGXBZ() = 0;
    virtual void SetGXBZ(std::int32_t value) = 0;
    // 0 when the text is the stored password, -1 otherwise ("密码错误！").
    virtual std::int32_t CheckPassword(const std::string& password) = 0;
    virtual std::int32_t VerifyLoginPassword(const std::string& password) = 0;
    // 8 to 20 characters, at least two kinds of letters, digits and symbols.
    virtual std::int32_t CheckPasswordRule(const std::string& password) = 0;
    virtual std::int32_t SavePassword(const std::string& password) = 0;
    virtual std::int32_t SaveUserInfo() = 0;
    // 0 when the record is valid; otherwise the first invalid field ("XM", "SJ", "GDDH", "LXDZ")
    // and its message.
    virtual std::int32_t VerifyUserInfo(std::string& field) = 0;
    virtual std::int32_t CheckOperatorFields(std::string& field) = 0;
    virtual void GetLastError(ComPtr<IErrorInfo>& out) = 0;

protected:
    ~ICZYManager() = default;
};

// The offline login around the operator's password: the wrong-try lock (five tries, then five
// minutes, kept in the user settings so that a new window or a restart resumes it) and the reads
// the reset of a forgotten password checks its user against. The operator service gives it
// through QueryInterface.
struct IOfflineLogin : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{0D2EFE65-A2D6-4948-88A5-10F619A4FEA9}");
    // Seconds the lock still runs, 0 when none; a lock that ran out gives a fresh set of tries.
    virtual std::int32_t GetLockSeconds() = 0;
    // Tries left before the lock starts; 0 while it runs.
    virtual std::int32_t GetTriesLeft() = 0;
    // 0: the stored password (the tries start again); -1: wrong, one try used, the last one
    // starts the lock; -2: refused unchecked while the lock runs.
    virtual std::int32_t TryPassword(const std::string& password) = 0;
    // Reads the persons of the payee table the reset asks about: their number, -1 when the
    // table cannot be read.
    virtual std::int32_t LoadResetPersons() = 0;
    // Every person read counts as not named yet.
    virtual void ClearResetMatches() = 0;
    // 0 when a person not named yet has exactly this ID type code, name and ID number (that person
    // counts as named from now); -1 when none has.
    virtual std::int32_t MatchResetPerson(std::int32_t zzlx, const std::string& name, const std::string& number) = 0;
    // The first valid company's id and code: 0 found, 1 none, -1 the table cannot be read.
    virtual std::int32_t GetValidCompany(std::int32_t& kjywrid, std::string& kjywrbm) = 0;

protected:
    ~IOfflineLogin() = default;
};

// The host menus: function codes, visibility, and the menu lists the settings pages pass.
struct IMenuManager : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{A2FFA8D3-1399-48B4-BE4B-E17E584261FB}");
    // The current sub-application's code followed by the code ("M9" + "300-05-01-00-00").
    virtual void GetFullFuncCode(const std::string& code, std::string& out) = 0;
    // Comma text of menu codes; both publish the visible and hidden lists to the host. 0 or -1.
    virtual std::int32_t ShowMenu(const std::string& codes) = 0;
    virtual std::int32_t HideMenu(const std::string& codes) = 0;
    // True when every code of the comma text is known and not hidden.
    virtual bool IsMenuUse(const std::string& codes) = 0;
    // Publishes the lists kept for the user from the menu configuration; 0 or -1.
    virtual std::int32_t SetMenusState(const std::string& state) = 0;
    // Full codes of the staff collection, the payment and the bank-voucher settings menus.
    virtual void GetRYCJFuncCode(std::string& out) = 0;
    virtual void GetJKFuncCode(std::string& out) = 0;
    virtual void GetYHDDYSZFuncCode(std::string& out) = 0;
    // The menu lists of the exemption items, of the pay-mode check and of the pay mode; empty in
    // this edition.
    virtual void GetJMXXMenus(std::string& out) = 0;
    virtual void GetPayModeCheckMenus(std::string& out) = 0;
    virtual void GetPayModeMenus(std::string& out) = 0;

protected:
    ~IMenuManager() = default;
};

// One column of a user's column set. IsSum: 1 totalled, 0 not totalled, -1 never totalled.
// SortOrder: 0 none, 1 ascending, 2 descending.
struct IColumnSetItem : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{85E34D54-60CD-4D42-9275-98028D7B03B2}");
    virtual void GetCaption(std::string& out) = 0;
    virtual void SetCaption(const std::string& value) = 0;
    virtual void GetFieldName(std::string& out) = 0;
    virtual void SetFieldName(const std::string& value) = 0;
    virtual std::int32_t GetXH() = 0;
    virtual void SetXH(std::int32_t value) = 0;
    virtual bool GetIsVisible() = 0;
    virtual void SetIsVisible(bool value) = 0;
    virtual bool GetIsExport() = 0;
    virtual void SetIsExport(bool value) = 0;
    virtual std::int32_t GetIsSum() = 0;
    virtual void SetIsSum(std::int32_t value) = 0;
    virtual bool GetIsFix() = 0;
    virtual void SetIsFix(bool value) = 0;
    virtual bool GetbMust() = 0;
    virtual void SetbMust(bool value) = 0;
    virtual std::int32_t GetSortOrder() = 0;
    virtual void SetSortOrder(std::int32_t value) = 0;
    virtual std::int32_t GetWidth() = 0;
    virtual void SetWidth(std::int32_t value) = 0;

protected:
    ~IColumnSetItem() = default;
};

struct IColumnSetItems : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{3E9C1A57-6B2D-4F08-9D4E-7A15C2B8E931}");
    virtual std::int32_t GetCount() = 0;
    virtual void GetItem(std::int32_t index, ComPtr<IColumnSetItem>& out) = 0;
    // None when no item has the field name (property names are the field names).
    virtual void FindItem(const std::string& fieldName, ComPtr<IColumnSetItem>& out) = 0;
    virtual void Add(IColumnSetItem* item) = 0;
    // Every item's sort order back to 0.
    virtual void ClearSortOrder() = 0;
    // The first item with a sort order: its order and field name; 0 and empty when none.
    virtual void GetSort(std::int32_t& order, std::string& fieldName) = 0;

protected:
    ~IColumnSetItems() = default;
};

// The user's column sets per grid name, kept per edition section and company.
struct IColumnSetManager : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{D3DC1C9B-13A0-484F-BD08-D6810F23BD2C}");
    // One item per column with a property name, then the user's stored settings of the grid;
    // the list handed out becomes the service's current list.
    virtual void GetColumnSetItems(const std::string& gridName, IColumnInfos* columns,
                                   ComPtr<IColumnSetItems>& out) = 0;
    virtual std::int32_t SaveColumnSetItems(const std::string& gridName, IColumnSetItems* items) = 0;
    // Rebuilds the items, then rewrites the column list in their order with visibility, width
    // and the total mark (Tag) of each.
    virtual void ApplyColumnSet(const std::string& gridName, IColumnInfos* columns) = 0;
    virtual void LoadColumnSet(const std::string& gridName, IColumnInfos* columns) = 0;
    // The items of the columns alone, without stored settings.
    virtual void GetDefaultColumnSetItems(IColumnInfos* columns, ComPtr<IColumnSetItems>& out) = 0;
    // The current list's sort: 0 none, 1 ascending, 2 descending, and the field name.
    virtual void GetSortColumn(std::int32_t& order, std::string& fieldName) = 0;
    // The current list (none before the first GetColumnSetItems or ApplyColumnSet).
    virtual void GetCurrentItems(ComPtr<IColumnSetItems>& out) = 0;

protected:
    ~IColumnSetManager() = default;
};

}  // namespace qwt
