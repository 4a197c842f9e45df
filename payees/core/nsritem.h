#pragma once
// TNsrItem: one payee of the staff register. Its fields are described once, in the field table
// below, from which the published properties, the table columns and the spreadsheet columns are
// all derived.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/bo/businessobject.h"
#include "kernel/intf/payees.h"

namespace qwt::payees {

// A list holding a record, as the record sees it: told when the record's id or document changes,
// so that the record needs nothing else of the list.
class NsrKeyWatcher {
public:
    virtual void keysChanged() = 0;

protected:
    ~NsrKeyWatcher() = default;
};

enum class FieldKind { Text, Int, Date, Money };
// Where a field is stored: the main table, the foreigners' supplement, or only in memory.
enum class FieldTable { Main, Supplement, None };

struct NsrField {
    const char* name;
    FieldKind kind;
    FieldTable table;
    int slot;  // index into the record's storage of that kind
};

// Slots of the fields the register's own code reads by name.
enum TextSlot : int {
    T_NSRID, T_ZZLX, T_ZZHM, T_NSRSBH, T_GH, T_XM, T_GJ, T_XB,
    T_JCJZD_SHENG, T_JCJZD_SHI, T_JCJZD_QX, T_JCJZD_JD, T_JCJZD_XXDZ,
    T_HJSZD_SHENG, T_HJSZD_SHI, T_HJSZD_QX, T_HJSZD_JD, T_HJSZD_XXDZ,
    T_LXDZ_SHENG, T_LXDZ_SHI, T_LXDZ_QX, T_LXDZ_JD, T_LXDZ_XXDZ,
    T_LXDH, T_DZYX, T_ZW, T_XL, T_SJLY, T_GXSJ, T_KHYH, T_YHZH,
    T_ZRRDJXH, T_ZRRDZDAH, T_FKXX, T_BDDAH, T_CJZH, T_LSZH, T_BZ, T_RZNDJYQK, T_XM_PY,
    T_WJR_XM, T_WJR_QTZZLX, T_WJR_QTZZHM, T_WJR_CSGJ, T_WJR_SSSY,
    T_Tag, T_ErrorMsg, T_ExcelContent,
    TextSlotCount
};
enum IntSlot : int {
    I_KJYWRID, I_SFBMD, I_RZSGLX, I_SBZT, I_RZZT, I_NSRZT, I_SFCJ, I_SFGL, I_SFLS, I_SBFS, I_SFKCJCFY,
    IntSlotCount
};
enum DateSlot : int { D_CSNY, D_RZSGRQ, D_LZRQ, D_WJR_SCRJSJ, D_WJR_YJLJSJ, DateSlotCount };
enum MoneySlot : int { M_GRTZE, M_GRTZBL, MoneySlotCount };

// Every stored or published field, in column order.
const std::vector<NsrField>& NsrFields();

// Fixed codes the register's rules use.
inline constexpr const char* kResidentIdCard = "201";
inline constexpr const char* kSpecialDocType = "50";
inline constexpr const char* kHomeCountry = "156";

class TNsrItem : public BusinessObject<INsrItem> {
public:
    // Identity of the implementation within this library: QueryInterface for it gives the
    // TNsrItem itself (counted), so a list can follow the record's key changes.
    static constexpr Guid ImplIID = Guid::parse("{B0B9E7A4-3F55-4C4A-8E0F-6B1D2A7C9E11}");

    TNsrItem();
    ~TNsrItem() override;

    HResult QueryInterface(const Guid& iid, void** out) override;
    const char* ClassName() const override { return "TNsrItem"; }
    const PropTable& propTable() const override { return classPropTable(); }
    static const PropTable& classPropTable();
    void Clear() override;

    // INsrItem
    std::int32_t GetKJYWRID() override { return i_[I_KJYWRID]; }
    void GetGH(std::string& out) override { out = t_[T_GH]; }
    void GetGJ(std::string& out) override { out = t_[T_GJ]; }
    void GetXB(std::string& out) override { out = t_[T_XB]; }
    void GetLXDH(std::string& out) override { out = t_[T_LXDH]; }
    void GetNSRSBH(std::string& out) override { out = t_[T_NSRSBH]; }
    std::int32_t GetNSRZT() override { return i_[I_NSRZT]; }
    std::int32_t GetSBZT() override { return i_[I_SBZT]; }
    void GetTag(std::string& out) override { out = t_[T_Tag]; }
    std::int32_t GetRZZT() override { return i_[I_RZZT]; }
    std::int32_t GetSBFS() override { return i_[I_SBFS]; }
    void GetXM(std::string& out) override { out = t_[T_XM]; }
    void GetWJR_XM(std::string& out) override { out = t_[T_WJR_XM]; }
    void GetXM_PY(std::string& out) override { out = t_[T_XM_PY]; }
    void GetZZHM(std::string& out) override { out = t_[T_ZZHM]; }
    void GetNSRID(std::string& out) override { out = t_[T_NSRID]; }
    void GetZZLX(std::string& out) override { out = t_[T_ZZLX]; }
    TDateTime GetCSNY() override { return d_[D_CSNY]; }
    TDateTime GetRZSGRQ() override { return d_[D_RZSGRQ]; }
    TDateTime GetLZRQ() override { return d_[D_LZRQ]; }
    std::int32_t GetRZSGLX() override { return i_[I_RZSGLX]; }
    void GetLXDZ_XXDZ(std::string& out) override { out = t_[T_LXDZ_XXDZ]; }
    void GetLXDZ_JD(std::string& out) override { out = t_[T_LXDZ_JD]; }
    void GetLXDZ_QX(std::string& out) override { out = t_[T_LXDZ_QX]; }
    void GetLXDZ_SHENG(std::string& out) override { out = t_[T_LXDZ_SHENG]; }
    void GetLXDZ_SHI(std::string& out) override { out = t_[T_LXDZ_SHI]; }
    std::int32_t GetSFCJ() override { return i_[I_SFCJ]; }
    std::int32_t GetSFGL() override { return i_[I_SFGL]; }
    std::int32_t GetSFLS() override { return i_[I_SFLS]; }
    std::int32_t GetSFKCJCFY() override { return i_[I_SFKCJCFY]; }
    void GetRZNDJYQK(std::string& out) override { out = t_[T_RZNDJYQK]; }
    void GetZRRDJXH(std::string& out) override { out = t_[T_ZRRDJXH]; }
    void GetZRRDZDAH(std::string& out) override { out = t_[T_ZRRDZDAH]; }
    void GetBDDAH(std::string& out) override { out = t_[T_BDDAH]; }
    void GetBZ(std::string& out) override { out = t_[T_BZ]; }
    void GetErrorMsg(std::string& out) override { out = t_[T_ErrorMsg]; }
    void GetExcelContent(std::string& out) override { out = t_[T_ExcelContent]; }

    void SetKJYWRID(std::int32_t v) override { i_[I_KJYWRID] = v; }
    void SetGH(const std::string& v) override { t_[T_GH] = v; }
    void SetGJ(const std::string& v) override { t_[T_GJ] = v; }
    void SetXB(const std::string& v) override { t_[T_XB] = v; }
    void SetLXDH(const std::string& v) override { t_[T_LXDH] = v; }
    void SetNSRSBH(const std::string& v) override { t_[T_NSRSBH] = v; }
    void SetNSRZT(std::int32_t v) override { i_[I_NSRZT] = v; }
    void SetTag(const std::string& v) override { t_[T_Tag] = v; }
    void SetRZZT(std::int32_t v) override { i_[I_RZZT] = v; }
    void SetXM(const std::string& v) override;
    void SetWJR_XM(const std::string& v) override { t_[T_WJR_XM] = v; }
    void SetSBFS(std::int32_t v) override { i_[I_SBFS] = v; }
    void SetZZHM(const std::string& v) override { setKey(T_ZZHM, v); }
    void SetNSRID(const std::string& v) override { setKey(T_NSRID, v); }
    void SetZZLX(const std::string& v) override { setKey(T_ZZLX, v); }
    void SetCSNY(TDateTime v) override { d_[D_CSNY] = v; }
    void SetRZSGRQ(TDateTime v) override { d_[D_RZSGRQ] = v; }
    void SetLZRQ(TDateTime v) override { d_[D_LZRQ] = v; }
    void SetRZSGLX(std::int32_t v) override { i_[I_RZSGLX] = v; }
    void SetSBZT(std::int32_t v) override { i_[I_SBZT] = v; }
    void SetSFCJ(std::int32_t v) override { i_[I_SFCJ] = v; }
    void SetSFGL(std::int32_t v) override { i_[I_SFGL] = v; }
    void SetSFLS(std::int32_t v) override { i_[I_SFLS] = v; }
    void SetSFKCJCFY(std::int32_t v) override { i_[I_SFKCJCFY] = v; }
    void SetRZNDJYQK(const std::string& v) override { t_[T_RZNDJYQK] = v; }
    void SetZRRDJXH(const std::string& v) override { t_[T_ZRRDJXH] = v; }
    void SetZRRDZDAH(const std::string& v) override { t_[T_ZRRDZDAH] = v; }
    void SetBDDAH(const std::string& v) override { t_[T_BDDAH] = v; }
    void SetBZ(const std::string& v) override { t_[T_BZ] = v; }
    void SetErrorMsg(const std::string& v) override { t_[T_ErrorMsg] = v; }
    void SetExcelContent(const std::string& v) override { t_[T_ExcelContent] = v; }
    bool IsJWRY() override;
    bool IsEqual(INsrItem* other) override;
    void Clone(ComPtr<INsrItem>& out) override;

    // Direct access for the register's own code (loading, saving, indexes).
    const std::string& text(int slot) const { return t_[static_cast<std::size_t>(slot)]; }
    std::int32_t integer(int slot) const { return i_[static_cast<std::size_t>(slot)]; }
    TDateTime date(int slot) const { return d_[static_cast<std::size_t>(slot)]; }
    Currency money(int slot) const { return m_[static_cast<std::size_t>(slot)]; }
    // Raw writes without key notification: only for records not yet in any list.
    std::string& textRef(int slot) { return t_[static_cast<std::size_t>(slot)]; }
    std::int32_t& intRef(int slot) { return i_[static_cast<std::size_t>(slot)]; }
    TDateTime& dateRef(int slot) { return d_[static_cast<std::size_t>(slot)]; }
    Currency& moneyRef(int slot) { return m_[static_cast<std::size_t>(slot)]; }
    void copyValuesFrom(const TNsrItem& other);

    // The lists holding this record (a list registers once per entry).
    void attachOwner(NsrKeyWatcher* owner) { owners_.push_back(owner); }
    void detachOwner(NsrKeyWatcher* owner);

    // Writes a text field, telling the owning lists when a key field changes.
    void setText(int slot, const std::string& v);

private:
    void setKey(int slot, const std::string& v);

    std::array<std::string, TextSlotCount> t_;
    std::array<std::int32_t, IntSlotCount> i_{};
    std::array<TDateTime, DateSlotCount> d_;
    std::array<Currency, MoneySlotCount> m_{};
    std::vector<NsrKeyWatcher*> owners_;  // not owned: each list detaches itself before it lets go
};

// The implementation behind an INsrItem of this library; none for records made elsewhere.
ComPtr<TNsrItem> implOf(IInterface* item);
// The record itself when made by this library, else a copy of its published values.
ComPtr<TNsrItem> ownRecord(INsrItem* item);

// Parses the table's date text ("yyyy-mm-dd", a time may follow); NULL, empty text and
// 0100-01-01 are "no date" (MinDateTime).
TDateTime parseStoredDate(const std::string& text);
// The table's text of a date ("yyyy-MM-dd"); empty for no date.
std::string storedDateText(TDateTime d);
bool hasDate(TDateTime d);

}  // namespace qwt::payees
