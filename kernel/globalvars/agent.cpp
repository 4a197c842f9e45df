/*
 * Holds the setters of the agent record and the searches of the agent list. A setter either writes
 * its field directly, when storeNow() says so or the record is temporary, or passes the name and
 * value to changeValue; a second group of setters writes directly in every case. The list keeps
 * its records as IInterface cells in TItems and turns them back into IKjywrInfo through at(),
 * while cellOf() makes the opposite conversion. The lookups by code, by ID and by object yield an
 * index, which finding, replacing and removing then build on.
 */
#include "kernel/globalvars/agent.h"

#include "kernel/rtl/text.h"

namespace qwt {

namespace {

// Registration types of business-operation companies, each between commas.
constexpr const char* kScjyTypes = ",410,411,412,413,171,523,420,421,422,423,522,172,290,390,";

// Codes compare as GBK text without regard to letter case.
bool sameCode(const std::string& a, const std::string& b) { return sameText(toGbk(a), toGbk(b)); }

// One conversion for storing and for comparing, so IndexOf can match cells by plain pointer
// equality. A null record stays null.
IInterface* cellOf(IKjywrInfo* info) { return info ? static_cast<IInterface*>(info) : nullptr; }

}  // namespace

// Writes the fields themselves, not through the setters, so building a record never reaches
// changeValue.
TKjywrInfo::TKjywrInfo(bool isTemp) {
    isTemp_ = isTemp;
    resetDefaults();
    f_SFTFDW = 0;
    f_ZCLY = 0;
    f_SFYC = false;
}

// The values here override the field initialisers in the class: NJBABZ and NJLQBABZ become 1,
// NeedDownLoad and YXBZ become true.
void TKjywrInfo::resetDefaults() {
    f_SpareFlag = false;
    f_NJBABZ = 1;
    f_NJLQBABZ = 1;
    f_NeedDownLoad = true;
    f_SFZC = false;
    f_YXBZ = true;
}

// The defaults come after the base class has cleared, so they hold whatever it left in these
// fields.
void TKjywrInfo::Clear() {
    TBaseGlobalVar::Clear();
    resetDefaults();
}

// The commas around the code force a whole match: "171" is searched as ",171," and found, while
// "17" becomes ",17," and is not. An empty code gives ",,", which the list does not contain, so
// the answer is false.
bool TKjywrInfo::IsSCJYCompany() {
    return std::string(kScjyTypes).find("," + f_JJLX + ",") != std::string::npos;
}

// The pattern of the setters below. Either condition lets the value straight into the field;
// otherwise the field is left alone here and the change goes to changeValue. The name passed there
// is spelled exactly as in the property table, so rename both together.
void TKjywrInfo::SetKJYWRID(std::int32_t value) {
    if (storeNow() || isTemp_) f_KJYWRID = value;
    else changeValue("KJYWRID", value);
}
void TKjywrInfo::SetKJYWRBM(const std::string& value) {
    if (storeNow() || isTemp_) f_KJYWRBM = value;
    else changeValue("KJYWRBM", value);
}
void TKjywrInfo::SetKJYWRMC(const std::string& value) {
    if (storeNow() || isTemp_) f_KJYWRMC = value;
    else changeValue("KJYWRMC", value);
}
void TKjywrInfo::SetDZBSZH(const std::string& value) {
    if (storeNow() || isTemp_) f_DZBSZH = value;
    else changeValue("DZBSZH", value);
}
void TKjywrInfo::SetSWDJZH(const std::string& value) {
    if (storeNow() || isTemp_) f_SWDJZH = value;
    else changeValue("SWDJZH", value);
}
void TKjywrInfo::SetZGSWJG(const std::string& value) {
    if (storeNow() || isTemp_) f_ZGSWJG = value;
    else changeValue("ZGSWJG", value);
}
void TKjywrInfo::SetZGSWJGMC(const std::string& value) {
    if (storeNow() || isTemp_) f_ZGSWJGMC = value;
    else changeValue("ZGSWJGMC", value);
}
void TKjywrInfo::SetDJXH(const std::string& value) {
    if (storeNow() || isTemp_) f_DJXH = value;
    else changeValue("DJXH", value);
}
void TKjywrInfo::SetSFTDHY(bool value) {
    if (storeNow() || isTemp_) f_SFTDHY = value;
    else changeValue("SFTDHY", value);
}
void TKjywrInfo::SetLXDZ(const std::string& value) {
    if (storeNow() || isTemp_) f_LXDZ = value;
    else changeValue("LXDZ", value);
}
void TKjywrInfo::SetLXDH(const std::string& value) {
    if (storeNow() || isTemp_) f_LXDH = value;
    else changeValue("LXDH", value);
}
void TKjywrInfo::SetYZBM(const std::string& value) {
    if (storeNow() || isTemp_) f_YZBM = value;
    else changeValue("YZBM", value);
}
void TKjywrInfo::SetDZXX(const std::string& value) {
    if (storeNow() || isTemp_) f_DZXX = value;
    else changeValue("DZXX", value);
}
void TKjywrInfo::SetCWFZR(const std::string& value) {
    if (storeNow() || isTemp_) f_CWFZR = value;
    else changeValue("CWFZR", value);
}
void TKjywrInfo::SetFRDB(const std::string& value) {
    if (storeNow() || isTemp_) f_FRDB = value;
    else changeValue("FRDB", value);
}
void TKjywrInfo::SetHYDM(const std::string& value) {
    if (storeNow() || isTemp_) f_HYDM = value;
    else changeValue("HYDM", value);
}
void TKjywrInfo::SetHYMC(const std::string& value) {
    if (storeNow() || isTemp_) f_HYMC = value;
    else changeValue("HYMC", value);
}
void TKjywrInfo::SetJJLX(const std::string& value) {
    if (storeNow() || isTemp_) f_JJLX = value;
    else changeValue("JJLX", value);
}
void TKjywrInfo::SetJJLXMC(const std::string& value) {
    if (storeNow() || isTemp_) f_JJLXMC = value;
    else changeValue("JJLXMC", value);
}
// Same choice as for the text properties; the amount travels to changeValue as a Currency, not as
// text.
void TKjywrInfo::SetGSGBZE(Currency value) {
    if (storeNow() || isTemp_) f_GSGBZE = value;
    else changeValue("GSGBZE", value);
}
void TKjywrInfo::SetBSRXM(const std::string& value) {
    if (storeNow() || isTemp_) f_BSRXM = value;
    else changeValue("BSRXM", value);
}
void TKjywrInfo::SetXSJGDM(const std::string& value) {
    if (storeNow() || isTemp_) f_XSJGDM = value;
    else changeValue("XSJGDM", value);
}
void TKjywrInfo::SetDWLSGX_DM(const std::string& value) {
    if (storeNow() || isTemp_) f_DWLSGX_DM = value;
    else changeValue("DWLSGX_DM", value);
}
void TKjywrInfo::SetZGSWSKFJ_DM(const std::string& value) {
    if (storeNow() || isTemp_) f_ZGSWSKFJ_DM = value;
    else changeValue("ZGSWSKFJ_DM", value);
}
void TKjywrInfo::SetSSGLY_DM(const std::string& value) {
    if (storeNow() || isTemp_) f_SSGLY_DM = value;
    else changeValue("SSGLY_DM", value);
}
void TKjywrInfo::SetXJHZBZ(const std::string& value) {
    if (storeNow() || isTemp_) f_XJHZBZ = value;
    else changeValue("XJHZBZ", value);
}
void TKjywrInfo::SetSFSS(bool value) {
    if (storeNow() || isTemp_) f_SFSS = value;
    else changeValue("SFSS", value);
}
void TKjywrInfo::SetXZQH(const std::string& value) {
    if (storeNow() || isTemp_) f_XZQH = value;
    else changeValue("XZQH", value);
}
void TKjywrInfo::SetNJBABZ(std::int32_t value) {
    if (storeNow() || isTemp_) f_NJBABZ = value;
    else changeValue("NJBABZ", value);
}
void TKjywrInfo::SetGXBZ(std::int32_t value) {
    if (storeNow() || isTemp_) f_GXBZ = value;
    else changeValue("GXBZ", value);
}
// Takes effect for later assignments only: once true, the setters above and below write directly;
// set back to false, they ask storeNow() alone. Values already stored are not touched.
void TKjywrInfo::SetIsTemp(bool value) { isTemp_ = value; }
void TKjywrInfo::SetSFZC(bool value) {
    if (storeNow() || isTemp_) f_SFZC = value;
    else changeValue("SFZC", value);
}
void TKjywrInfo::SetLXR(const std::string& value) {
    if (storeNow() || isTemp_) f_LXR = value;
    else changeValue("LXR", value);
}
void TKjywrInfo::SetQQHM(const std::string& value) {
    if (storeNow() || isTemp_) f_QQHM = value;
    else changeValue("QQHM", value);
}
void TKjywrInfo::SetGSFWDQSJ(TDateTime value) {
    if (storeNow() || isTemp_) f_GSFWDQSJ = value;
    else changeValue("GSFWDQSJ", value);
}
void TKjywrInfo::SetDLFWDQSJ(TDateTime value) {
    if (storeNow() || isTemp_) f_DLFWDQSJ = value;
    else changeValue("DLFWDQSJ", value);
}
void TKjywrInfo::SetBZ(const std::string& value) {
    if (storeNow() || isTemp_) f_BZ = value;
    else changeValue("BZ", value);
}
void TKjywrInfo::SetDLMKDQSJ(TDateTime value) {
    if (storeNow() || isTemp_) f_DLMKDQSJ = value;
    else changeValue("DLMKDQSJ", value);
}
void TKjywrInfo::SetNJLQBABZ(std::int32_t value) {
    if (storeNow() || isTemp_) f_NJLQBABZ = value;
    else changeValue("NJLQBABZ", value);
}
void TKjywrInfo::SetSFZDGS(bool value) {
    if (storeNow() || isTemp_) f_SFZDGS = value;
    else changeValue("SFZDGS", value);
}
void TKjywrInfo::SetSBMS(std::int32_t value) {
    if (storeNow() || isTemp_) f_SBMS = value;
    else changeValue("SBMS", value);
}
// Stored at once even on a permanent record, so changeValue never hears of it.
void TKjywrInfo::SetNeedDownLoad(bool value) { f_NeedDownLoad = value; }
void TKjywrInfo::SetYXBZ(bool value) {
    if (storeNow() || isTemp_) f_YXBZ = value;
    else changeValue("YXBZ", value);
}
// Another direct one among setters that use changeValue; do not take its neighbours as its
// pattern.
void TKjywrInfo::SetDJXHGHBZ(std::int32_t value) { f_DJXHGHBZ = value; }
void TKjywrInfo::SetFBMSBBABZ(std::int32_t value) {
    if (storeNow() || isTemp_) f_FBMSBBABZ = value;
    else changeValue("FBMSBBABZ", value);
}
void TKjywrInfo::SetBMBH(const std::string& value) {
    if (storeNow() || isTemp_) f_BMBH = value;
    else changeValue("BMBH", value);
}
void TKjywrInfo::SetBMMC(const std::string& value) {
    if (storeNow() || isTemp_) f_BMMC = value;
    else changeValue("BMMC", value);
}
void TKjywrInfo::SetFBMSBSFQY(bool value) {
    if (storeNow() || isTemp_) f_FBMSBSFQY = value;
    else changeValue("FBMSBSFQY", value);
}
// Set only by its own callers: SetKJYWRBM does not save the previous code here.
void TKjywrInfo::SetKJYWRBM_OLD(const std::string& value) {
    if (storeNow() || isTemp_) f_KJYWRBM_OLD = value;
    else changeValue("KJYWRBM_OLD", value);
}
// From here to the end of the record the setters bypass storeNow() and changeValue, whether the
// record is temporary or not.
void TKjywrInfo::SetSWGLM(const std::string& value) { f_SWGLM = value; }
// Accepted and forgotten: an agent is never treated as an administrative institution here.
void TKjywrInfo::SetIsAdminInstitute(bool) {}
void TKjywrInfo::SetSFTFDW(std::int32_t value) { f_SFTFDW = value; }
void TKjywrInfo::SetZGSWSKFJ_MC(const std::string& value) { f_ZGSWSKFJ_MC = value; }
void TKjywrInfo::SetKZZTDJLX_MC(const std::string& value) { f_KZZTDJLX_MC = value; }
void TKjywrInfo::SetKZZTDJLX_DM(const std::string& value) { f_KZZTDJLX_DM = value; }
void TKjywrInfo::SetDJRQ(TDateTime value) { f_DJRQ = value; }
void TKjywrInfo::SetYHM(const std::string& value) { f_YHM = value; }
void TKjywrInfo::SetZCLY(std::int32_t value) { f_ZCLY = value; }
void TKjywrInfo::SetJDXZDM(const std::string& value) { f_JDXZDM = value; }
void TKjywrInfo::SetGXSJ(TDateTime value) { f_GXSJ = value; }
// Not part of the interface; outside this class's own type it is reached through the property
// table as RegisteTime.
void TKjywrInfo::setRegisteTime(TDateTime value) { f_RegisteTime = value; }
void TKjywrInfo::SetBTFDWList(const std::string& value) { f_BTFDWList = value; }
void TKjywrInfo::SetNSRZTMC(const std::string& value) { f_NSRZTMC = value; }
void TKjywrInfo::SetCINDEX(std::int32_t value) { f_CINDEX = value; }
void TKjywrInfo::SetSFYC(bool value) { f_SFYC = value; }
void TKjywrInfo::SetSFMYBMDBZ(const std::string& value) { f_SFMYBMDBZ = value; }
void TKjywrInfo::SetMDSZRQ(const std::string& value) { f_MDSZRQ = value; }
void TKjywrInfo::SetSFQRPL(const std::string& value) { f_SFQRPL = value; }
void TKjywrInfo::SetSpareFlag(bool value) { f_SpareFlag = value; }

// ---- TKjywrInfos ------------------------------------------------------------------------------

ComPtr<IKjywrInfo> TKjywrInfos::at(int index) const { return queryAs<IKjywrInfo>(item(index)); }

// Cells without a record are skipped and not counted, so the result can be smaller than count()
// even if every record is temporary.
int TKjywrInfos::GetTempCount() {
    int n = 0;
    for (int i = 0; i < count(); ++i)
        if (auto r = at(i); r && r->GetIsTemp()) ++n;
    return n;
}

// Walks from the front and returns the first match, or -1. Codes that differ only in case match,
// for example "ab01" and "AB01", so with such duplicates the earlier cell wins.
int TKjywrInfos::IndexOfBM(const std::string& code) {
    for (int i = 0; i < count(); ++i) {
        auto r = at(i);
        // Insert takes a null record too, so a cell can be empty and must be passed over.
        if (!r) continue;
        std::string bm;
        r->GetKJYWRBM(bm);
        if (sameCode(bm, code)) return i;
    }
    return -1;
}

// IDs compare exactly, and the first match wins. Records that were never given an ID all carry 0,
// so a search for 0 finds the first of them.
int TKjywrInfos::IndexOfID(std::int32_t id) {
    for (int i = 0; i < count(); ++i)
        if (auto r = at(i); r && r->GetKJYWRID() == id) return i;
    return -1;
}

// A miss passes -1 on to at(), so this and FindByID rely on item() for an index outside the list.
void TKjywrInfos::FindByBM(const std::string& code, ComPtr<IKjywrInfo>& out) { out = at(IndexOfBM(code)); }
void TKjywrInfos::FindByID(std::int32_t id, ComPtr<IKjywrInfo>& out) { out = at(IndexOfID(id)); }
void TKjywrInfos::GetItem(int index, ComPtr<IKjywrInfo>& out) { out = at(index); }

// Replaces in place and keeps the position; when no record has the code the list stays as it is,
// and info is not added.
void TKjywrInfos::ReplaceByBM(const std::string& code, IKjywrInfo* info) {
    int i = IndexOfBM(code);
    if (i >= 0) TItems::SetItem(i, cellOf(info));
}

// The ID looked up is that of the old record; the new one may carry another, as nothing compares
// them.
void TKjywrInfos::ReplaceByID(std::int32_t id, IKjywrInfo* info) {
    int i = IndexOfID(id);
    if (i >= 0) TItems::SetItem(i, cellOf(info));
}

void TKjywrInfos::SetItem(int index, IKjywrInfo* info) { TItems::SetItem(index, cellOf(info)); }
void TKjywrInfos::First(ComPtr<IKjywrInfo>& out) { out = at(0); }
// On an empty list this asks for index -1, and First asks for index 0.
void TKjywrInfos::Last(ComPtr<IKjywrInfo>& out) { out = at(count() - 1); }

// Looks for the same object, not for an equal one: a second record with the same code is not
// found. Null gives -1 even when the list has an empty cell.
int TKjywrInfos::IndexOf(IKjywrInfo* info) {
    if (!info) return -1;
    IInterface* cell = cellOf(info);
    for (int i = 0; i < count(); ++i)
        if (item(i) == cell) return i;
    return -1;
}

void TKjywrInfos::Insert(int index, IKjywrInfo* info) {
    // An index equal to count() is allowed and appends; with three records 0 to 3 are accepted,
    // and other values are ignored without a sign to the caller.
    if (index < 0 || index > count()) return;
    IInterface* cell = cellOf(info);
    // The new ComPtr gives the cell its own reference. The cell goes straight into list(), so the
    // notification has to be sent by hand, and after the insertion.
    list().insert(list().begin() + index, ComPtr<IInterface>(cell));
    notify(cell, ListNotification::Added);
}

// Returns the index the record had before it was deleted, or -1 if it was not there. If the same
// record is listed twice, only the first cell goes.
int TKjywrInfos::Remove(IKjywrInfo* info) {
    int i = IndexOf(info);
    if (i >= 0) TItems::Delete(i);
    return i;
}

int TKjywrInfos::Add(IKjywrInfo* info) { return TItems::Add(cellOf(info)); }

// The record is created as permanent, so its setters use changeValue whenever storeNow() is false.
// The owner is not stored.
ComPtr<IKjywrInfo> NewKjywrInfoObject(IGlobalVars&) { return makeCom<TKjywrInfo>(false); }
ComPtr<IKjywrInfos> NewKjywrInfosObject(IGlobalVars&) { return makeCom<TKjywrInfos>(); }

}  // namespace qwt
