// The wage manager over the base: its code and name, its save statements and row reader, its
// totals, the employee rule of its payees, its zero-income records and the change flags after a
// deletion.
#include "wagetax/core/managers/gzxj_manager.h"
#include "wagetax/core/managers/storedvalues.h"

#include <algorithm>
#include <array>
#include <optional>
#include <typeinfo>
#include <exception>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "kernel/bo/businessobject.h"
#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/db/sqlbind.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/managers/gzxj_support.h"
#include "wagetax/core/records/globalaccess.h"
#include "kernel/rules/hostfuncs.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/mgrsupport.h"
#include "wagetax/core/records/taxitem_gzxj.h"
#include "wagetax/core/records/wagewyid.h"

namespace qwt::wagetax {

namespace {

// Kept in ItemClass as a plain function pointer by the constructor below, so this manager's new
// records are of the wage class whose exact type DoGetSaveSQL looks for on its short path.
ComPtr<IQWT_YKYJ_TaxItem> newWageItem() { return makeCom<TQWT_YKYJ_TaxItemGZXJ>(); }

// Appends each value where it is made: a braced list would copy every one of them once more.
template <class... V>
void appendValues(BoundValues& out, V&&... values) {
    (out.emplace_back(std::forward<V>(values)), ...);
}

// The three nested deductions of a wage record; false for a record of another kind.
struct WageItemParts {
    // The counted references keep the record and its parts alive while DoGetSaveSQL works through
    // plain references into them, so this struct has to outlive those references.
    ComPtr<IQWT_YKYJ_TaxItemGZXJ> wage;
    ComPtr<IQWT_YKYJ_BQZXKC> bqzxkc;
    ComPtr<IQWT_YKYJ_BQZXFJKC> bqzxfjkc, ljzxfjkc;
    ComPtr<IQWT_YKYJ_BQQTKC> bqqtkc;
    // A null item, or one without the wage interface, returns early and leaves the remaining
    // pointers empty. Nothing is thrown; the caller has to test the object before using a part.
    explicit WageItemParts(IQWT_YKYJ_TaxItem* item) {
        if (!item) return;
        wage = ComPtr<IQWT_YKYJ_TaxItem>(item).as<IQWT_YKYJ_TaxItemGZXJ>();
        if (!wage) return;
        wage->GetBQZXKC(bqzxkc);
        wage->GetBQZXFJKC(bqzxfjkc);
        wage->GetLJZXFJKC(ljzxfjkc);
        wage->GetBQQTKC(bqqtkc);
    }
    // True only when the wage interface and all four parts were obtained, so one test allows each
    // of the five pointers to be dereferenced.
    explicit operator bool() const { return wage && bqzxkc && bqzxfjkc && ljzxfjkc && bqqtkc; }
};

// The six amounts of a special additional deduction object, in the table's column order.
std::array<Currency, 6> wageSixDeductions(IQWT_YKYJ_BQZXFJKC& d) {
    // The order is a contract with the SQL text in DoGetSaveSQL: ZNJYZC, DBYLZC, JXJYZC, SYLRZC,
    // ZFDKLXZC, ZFZJZC, and the same six again with the suffix LJ. The values are bound by
    // position, so swapping two here would store amounts under each other's columns without any
    // SQL error.
    return {d.GetZNJYZC(), d.GetDBYLZC(), d.GetJXJYZC(), d.GetSYLRZC(), d.GetZFDKLXZC(), d.GetZFZJZC()};
}

// Starts with a space because it is joined directly to a SET list or a table name. Its six
// placeholders take their values in the order that the key lambda of DoGetSaveSQL lists them;
// change the two together.
constexpr const char* kWageKeyWhere = " WHERE KJYWRID=? AND NSRID=? AND QSRQ=? AND ZZRQ=? AND SDYF=? AND SDXM=?";

}  // namespace

namespace gzxj {

// Loads the register on demand: Init runs only if the manager is not initialized yet, and a result
// other than 0 counts as a failure. The returned list is never null, since each failure throws; a
// missing manager throws ServiceError, a failed load runtime_error.
ComPtr<INsrItems> RegisterPayees() {
    ComPtr<ITaxNsrManager> register_ = GetTaxNsrManager();
    if (!register_) throw ServiceError("创建纳税人管理接口失败！");
    if (!register_->IsInitialized() && register_->Init("", 0) != 0) throw std::runtime_error("加载人员信息失败！");
    ComPtr<INsrItems> payees;
    register_->GetNsrItems(payees);
    if (!payees) throw std::runtime_error("加载人员信息失败！");
    return payees;
}

// A missing manager and a manager that hands out no list end in the same ServiceError, so callers
// need no null test. Unlike RegisterPayees, this does not initialize the register.
ComPtr<INsrItems> NewPayeeList() {
    ComPtr<ITaxNsrManager> register_ = GetTaxNsrManager();
    ComPtr<INsrItems> list;
    if (register_) register_->NewNsrItems(list);
    if (!list) throw ServiceError("创建纳税人列表失败！");
    return list;
}

// Year first and a two-digit month make text order the same as date order: 20 May 2024 gives
// "202405", which sorts before "202410". The payee test in DoGenerateZeroSRObjects compares months
// as strings and relies on this.
std::string MonthOf(TDateTime date) { return formatDateTime("yyyyMM", date); }

// Builds the payee's part of a failure message. A null payee gives the line with empty brackets,
// and a ZZLX code that the dictionary does not name, or a missing dictionary, shows the code
// itself in place of a name.
std::string PayeeLine(INsrItem* payee) {
    std::string xm, zzlx, zzhm, typeName;
    if (payee) {
        payee->GetXM(xm);
        payee->GetZZLX(zzlx);
        payee->GetZZHM(zzhm);
    }
    if (auto dict = GetCodeDict(&ICodeDictService::GetZZLXCodeDict)) dict->GetNameByCode(zzlx, typeName);
    return Format("姓名[%s] 证件类型[%s] 证件号码[%s]", xm, typeName.empty() ? zzlx : typeName, zzhm);
}

}  // namespace gzxj

// Puts one code into three places that must agree: WageCode for the zero-data load, SDXMList for
// the item tests, and SDXM as the fallback in GetSDXMCondition. The suffix is added only to a name
// that does not contain it anywhere, so it is not doubled.
TQWT_YKYJ_TaxItemManagerGZXJ::TQWT_YKYJ_TaxItemManagerGZXJ() {
    WageCode = ItemCode(&ISDXMCodeDict::Get0101DM);
    SDXMList.push_back(WageCode);
    SDXM = WageCode;
    std::string name = ItemCode(&ISDXMCodeDict::Get0101MC);
    if (name.find("所得") == std::string::npos) name += "所得";
    TempletName = name;
    ItemClass = &newWageItem;
}

TQWT_YKYJ_TaxItemManagerGZXJ::~TQWT_YKYJ_TaxItemManagerGZXJ() { SDXMList.clear(); }

// Membership is decided by SDXMList alone, with an exact, case-sensitive comparison; SDXM is not
// consulted, even when the list is empty.
bool TQWT_YKYJ_TaxItemManagerGZXJ::IsMySDXM(const std::string& sdxm) {
    return std::find(SDXMList.begin(), SDXMList.end(), sdxm) != SDXMList.end();
}

// Returns the number of codes and replaces whatever was in out. For the codes A and B the quoted
// form is 'A','B' and the result 2; an empty list gives an empty text and 0. No space follows the
// comma.
std::int32_t TQWT_YKYJ_TaxItemManagerGZXJ::GetSDXMList(std::string& out, bool quoted) {
    out.clear();
    for (const auto& code : SDXMList) {
        if (!out.empty()) out += ",";
        out += quoted ? "'" + code + "'" : code;
    }
    return static_cast<std::int32_t>(SDXMList.size());
}

// Narrows a query to one item. The text begins with AND and no space, so the query before it must
// end in a space, and the code is appended after the values already bound, to match its place at
// the end of the SQL.
void TQWT_YKYJ_TaxItemManagerGZXJ::GetSDXMCondition(std::string& sql, BoundValues& values) {
    sql.clear();
    // With several codes there is neither a condition nor a bound value, so the query runs over
    // all items of its table. Text and value must be left out together, or placeholders and values
    // would no longer match in number.
    if (SDXMList.size() > 1) return;
    sql = "AND SDXM=?";
    values.emplace_back(SDXMList.empty() ? SDXM : SDXMList.front());
}

// ---- saving -----------------------------------------------------------------------------------

const std::string& TQWT_YKYJ_TaxItemManagerGZXJ::periodText(TDateTime date) {
    // Two slots are enough for a list whose records share one period: the start and end dates each
    // miss once on the first record, and later records find both texts ready.
    for (DateText& held : periodTexts_)
        if (held.held && held.value == date.value) return held.text;
    // The older slot makes room.
    std::swap(periodTexts_[0], periodTexts_[1]);
    // A new text always lands in slot 1 and the previous slot 1 moves to slot 0. With A and B
    // held, asking for C leaves B, C, and asking for D then leaves C, D. A reference returned for
    // C would now read D, so a caller that needs two texts must copy the first. A hit does not
    // change the order.
    periodTexts_[1] = {true, date.value, dateToStr(date)};
    return periodTexts_[1].text;
}

// Builds one statement from the record's SAVETYPE tag without running it. INSERT, UPDATE and
// DELETE each fill the text and its values in matching order; another tag leaves both empty and
// still returns 0. Only a record without the wage interface or one of its parts gives -1, with
// ErrorInfo set. Several members serve as buffers between calls, so one manager can build only one
// statement at a time.
std::int32_t TQWT_YKYJ_TaxItemManagerGZXJ::DoGetSaveSQL(SaveStatement& out, IQWT_YKYJ_TaxItem* item) {
    TraceScope trace(ClassName(), "DoGetSQL");
    // The statement's buffers serve the next record of a list save again.
    out.sql.clear();
    out.values.clear();
    // The record of this library is read through its own parts, without the interface asked for
    // and a counted reference taken on each of the four parts of every record of a list.
    auto* own = dynamic_cast<TQWT_YKYJ_TaxItemGZXJ*>(item);
    // A subclass may answer its parts or its key otherwise: only the class itself is read so.
    if (own && typeid(*own) != typeid(TQWT_YKYJ_TaxItemGZXJ)) own = nullptr;
    // Declared outside the if so that its counted references last to the end of the method; the
    // references taken below point into the objects it holds. A null item also comes this way,
    // since the cast gives null, and is refused by the test of the parts.
    std::optional<WageItemParts> asked;
    if (!own) {
        asked.emplace(item);
        if (!*asked) {
            ErrorInfo->SetError(1, "传入的税收对象不支持工资薪金接口。");
            return -1;
        }
    }
    // From here on both routes look alike: the five references come either from the record's own
    // parts or from the interfaces asked for, and the statements below need no second version.
    IQWT_YKYJ_TaxItemGZXJ& w = own ? *own : *asked->wage;
    IQWT_YKYJ_BQZXKC& zx = own ? own->specialPart() : *asked->bqzxkc;
    IQWT_YKYJ_BQZXFJKC& additional = own ? own->additionalPart() : *asked->bqzxfjkc;
    IQWT_YKYJ_BQZXFJKC& accumulatedPart = own ? own->accumulatedPart() : *asked->ljzxfjkc;
    IQWT_YKYJ_BQQTKC& qt = own ? own->otherPart() : *asked->bqqtkc;
    std::string table, nsrid, sdyf, sdxm, kjyf, bz, sygs;
    item->GetTag(tag_);
    const std::string saveType = saveTypes_.of(tag_);
    GetTableName(table);
    item->GetNSRID(nsrid);
    item->GetSDYF(sdyf);
    item->GetSDXM(sdxm);
    item->GetKJYF(kjyf);
    item->GetBZ(bz);
    w.GetSYGS(sygs);
    const std::int64_t agent = item->GetKJYWRID();
    // Both texts are copied into local strings. The second call may move or overwrite the slot
    // that the first one returned a reference to, and the insert moves the strings away, which
    // must not empty the held texts.
    std::string qsrq = periodText(item->GetQSRQ()), zzrq = periodText(item->GetZZRQ());
    // The stored row's key, for an update or a deletion.
    auto key = [&] { return BoundValues{agent, nsrid, qsrq, zzrq, sdyf, sdxm}; };
    // The same helper reads the month's part and the accumulated part, so both arrays have the
    // same order and fit the plain columns and the LJ columns alike.
    const auto month = wageSixDeductions(additional);
    const auto accumulated = wageSixDeductions(accumulatedPart);

    // The insert branch moves nsrid, the dates, sdyf and sdxm into the values. The key lambda sees
    // those same variables by reference, so it must not be called after the moves; only the update
    // and delete branches use it.
    if (saveType == "INSERT") {
        // The key has to be complete before the values are bound, because NSRID, the second value,
        // is already moved away when NewWageWYID derives the third from this text.
        std::string& recordKey = recordKey_;
        // The record of this library keys itself from the values read above.
        if (own)
            TQWT_YKYJ_TaxItem::KeyOf(static_cast<std::int32_t>(agent), nsrid, sdyf, sdxm, recordKey);
        else
            item->GetKey(recordKey);
        // The text is made once per table: a list save runs the one prepared statement again.
        if (insertSqlTable_ != table || insertSql_.empty()) {
            // The 48 columns and placeholders must stay in step with the values bound below, which
            // come in groups of 8, 8, 6, 13, 6 and 7. A new column needs its name, a placeholder,
            // a value at the same position, and a place in the update as well.
            insertSql_ = "INSERT INTO " + table +
                         " (KJYWRID,NSRID,WYID,QSRQ,ZZRQ,SDYF,SDXM,KJYF,SJLY,SRE,MSSD,JBYLAOBXF,JBYLBXF,SYBXF,ZFGJJ,"
                         "BQZXKCHJ,ZNJYZC,DBYLZC,JXJYZC,SYLRZC,ZFDKLXZC,ZFZJZC,BQZXFJKCHJ,NJ,SYJKBX,SYYLBX,JCFY,QT,QTJE,"
                         "BQQTKCHJ,KCJJCHJ,JMSE,YKJSE,GXBZ,BZ,ZNJYZCLJ,DBYLZCLJ,JXJYZCLJ,SYLRZCLJ,ZFDKLXZCLJ,ZFZJZCLJ,"
                         "ZXFJKCHJLJ,ZYKCDJZE,SYGS,JNTS,JWTS,JNZF,JWZF) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,"
                         "?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
            insertSqlTable_ = table;
        }
        out.sql = insertSql_;
        // The texts move into the values: a list save binds one record after another.
        out.values.reserve(48);
        // These eight calls cover KJYWRID to KJYF, in column order. The moved strings are not read
        // again in this branch.
        out.values.emplace_back(agent);
        out.values.emplace_back(std::move(nsrid));
        out.values.emplace_back(NewWageWYID(recordKey));
        out.values.emplace_back(std::move(qsrq));
        out.values.emplace_back(std::move(zzrq));
        out.values.emplace_back(std::move(sdyf));
        out.values.emplace_back(std::move(sdxm));
        out.values.emplace_back(std::move(kjyf));
        appendValues(out.values, std::int64_t{item->GetSJLY()}, StoredMoney(item->GetSRE()), StoredMoney(item->GetMSSD()),
                     StoredMoney(zx.GetJBYLAOBXF()), StoredMoney(zx.GetJBYLBXF()), StoredMoney(zx.GetSYBXF()),
                     StoredMoney(zx.GetZFGJJ()), StoredMoney(zx.GetBQZXKCHJ()));
        for (const Currency& c : month) out.values.push_back(StoredMoney(c));
        appendValues(out.values, StoredMoney(additional.GetBQZXFJKCHJ()), StoredMoney(qt.GetNJ()),
                     StoredMoney(qt.GetSYJKBX()), StoredMoney(qt.GetSYYLBX()), StoredMoney(qt.GetJCFY()),
                     StoredMoney(qt.GetQT()), StoredMoney(item->GetQTJE()), StoredMoney(qt.GetBQQTKCHJ()),
                     StoredMoney(item->GetKCJJCHJ()), StoredMoney(item->GetJMSE()), StoredMoney(item->GetYKJSE()),
                     std::int64_t{item->GetGXBZ()}, std::move(bz));
        for (const Currency& c : accumulated) out.values.push_back(StoredMoney(c));
        appendValues(out.values, StoredMoney(accumulatedPart.GetBQZXFJKCHJ()), StoredMoney(item->GetZYKCDJZE()),
                     std::move(sygs), StoredMoney(w.GetJNTS()), StoredMoney(w.GetJWTS()), StoredMoney(w.GetJNZF()),
                     StoredMoney(w.GetJWZF()));
    } else if (saveType == "UPDATE") {
        // A record whose accumulated deductions were not touched leaves the stored ones as they are.
        const bool keepAccumulated = item->HasTagValue("FIELDFILTER");
        // WYID is not in the SET list, so a stored row keeps the one its insert gave it. The comma
        // before SYGS comes from whichever piece precedes it, so the text is well formed with or
        // without the seven accumulated columns.
        out.sql = "UPDATE " + table +
                  " SET KJYF=?, SJLY=?, SRE=?, MSSD=?, JBYLAOBXF=?, JBYLBXF=?, SYBXF=?,"
                  "ZFGJJ=?, BQZXKCHJ=?, ZNJYZC=?, DBYLZC=?, JXJYZC=?, SYLRZC=?, ZFDKLXZC=?,"
                  "ZFZJZC=?, BQZXFJKCHJ=?, NJ=?, SYJKBX=?, SYYLBX=?, JCFY=?, QT=?,"
                  "QTJE=?, BQQTKCHJ=?,KCJJCHJ=?, JMSE=?, YKJSE=?, GXBZ=?, BZ=?,ZYKCDJZE=?, " +
                  std::string(keepAccumulated ? ""
                                              : "ZNJYZCLJ=?, DBYLZCLJ=?, JXJYZCLJ=?, SYLRZCLJ=?, ZFDKLXZCLJ=?,"
                                                "ZFZJZCLJ=?, ZXFJKCHJLJ=?,") +
                  " SYGS=?, JNTS=?, JWTS=? ,JNZF=? ,JWZF=?" + kWageKeyWhere;
        out.values = {kjyf, std::int64_t{item->GetSJLY()}, StoredMoney(item->GetSRE()), StoredMoney(item->GetMSSD()),
                      StoredMoney(zx.GetJBYLAOBXF()), StoredMoney(zx.GetJBYLBXF()), StoredMoney(zx.GetSYBXF()),
                      StoredMoney(zx.GetZFGJJ()), StoredMoney(zx.GetBQZXKCHJ())};
        for (const Currency& c : month) out.values.push_back(StoredMoney(c));
        out.values.insert(out.values.end(),
                          {StoredMoney(additional.GetBQZXFJKCHJ()), StoredMoney(qt.GetNJ()), StoredMoney(qt.GetSYJKBX()),
                           StoredMoney(qt.GetSYYLBX()), StoredMoney(qt.GetJCFY()), StoredMoney(qt.GetQT()), StoredMoney(item->GetQTJE()),
                           StoredMoney(qt.GetBQQTKCHJ()), StoredMoney(item->GetKCJJCHJ()), StoredMoney(item->GetJMSE()),
                           StoredMoney(item->GetYKJSE()), std::int64_t{item->GetGXBZ()}, bz, StoredMoney(item->GetZYKCDJZE())});
        // Must test the same flag as the SQL text above. The full update binds 47 values: 9, 6,
        // 14, 7 and 5 for the columns and 6 for the key. Without the accumulated group there are
        // 40.
        if (!keepAccumulated) {
            for (const Currency& c : accumulated) out.values.push_back(StoredMoney(c));
            out.values.push_back(StoredMoney(accumulatedPart.GetBQZXFJKCHJ()));
        }
        out.values.insert(out.values.end(), {sygs, StoredMoney(w.GetJNTS()), StoredMoney(w.GetJWTS()), StoredMoney(w.GetJNZF()),
                                             StoredMoney(w.GetJWZF())});
        // The key comes last because WHERE closes the statement. The columns of the key are not in
        // the SET list: this update finds a row by its period, month and item but cannot change
        // them.
        const BoundValues where = key();
        out.values.insert(out.values.end(), where.begin(), where.end());
    } else if (saveType == "DELETE") {
        // Uses the full six-column key, so a deletion leaves the payee's rows of other periods or
        // items in place.
        out.sql = "DELETE FROM " + table + kWageKeyWhere;
        out.values = key();
    }
    return 0;
}

// Saves one record as a list of one, so that it takes the same path through SaveObjects as a list
// save. A null item gives an empty list, which is passed on all the same. Exceptions end here: the
// caller sees -1.
std::int32_t TQWT_YKYJ_TaxItemManagerGZXJ::SaveObject(IQWT_YKYJ_TaxItem* item, std::string& options) {
    TraceScope trace(TraceName("SaveObject"));
    try {
        ComPtr<IQWT_YKYJ_TaxItems> list;
        NewTaxItems(list);
        if (!list) throw std::runtime_error("创建数据列表失败。");
        if (item) list->AddTaxItem(item);
        return SaveObjects(list.get(), options, DefaultProgressView().get());
    } catch (const std::exception& e) {
        Fail("SaveObject", e.what());
        return -1;
    }
}

// Only -1 from the base counts as a failure; any other result, positive ones included, becomes 0
// for the caller.
std::int32_t TQWT_YKYJ_TaxItemManagerGZXJ::DoBeforeSaveObjects(const std::string& saveType, IQWT_YKYJ_TaxItems* items,
                                                               IProgressView* progress, const std::string& options) {
    TraceScope trace(TraceName("DoBeforeSaveObjects"));
    return TQWT_YKYJ_TaxItemManager::DoBeforeSaveObjects(saveType, items, progress, options) == -1 ? -1 : 0;
}

std::int32_t TQWT_YKYJ_TaxItemManagerGZXJ::DoAfterSaveObjects(IQWT_YKYJ_TaxItems* items, const std::string& options,
                                                              IProgressView* progress) {
    TraceScope trace("TQWT_YKYJ_TaxItemManager.DoAfterSaveObjects");
    // The list's records were marked with its save type (an insert's as UPDATE where stored
    // already): only a deletion's hold deleted rows.
    if (ParamOf(options, "SAVETYPE") != "DELETE") return 0;
    // The bar runs to 100 in two halves: collecting the payees takes 0 to 50, updating them 50 to
    // 100. Record 100 of 200 shows 25; payee 2 of 4 shows 75.
    ProgressRun run(progress);
    run.start("正在更新纳税人更新标记", 100, "进度");
    // Each payee and month once, however many of its rows went.
    std::vector<BoundValues> payees;
    std::unordered_set<std::string> seen;
    const int count = items ? items->GetCount() : 0;
    std::string tag, nsrid, sdyf;
    TagValueReader saveTypes("SAVETYPE");
    for (int i = 0; i < count; ++i) {
        ComPtr<IQWT_YKYJ_TaxItem> record;
        items->GetTaxItem(i, record);
        if (record) {
            record->GetTag(tag);
            // The list's save type was tested above, but each record's own tag decides here, so a
            // record in the list that was not deleted causes no update.
            if (saveTypes.of(tag) == "DELETE") {
                record->GetNSRID(nsrid);
                record->GetSDYF(sdyf);
                const std::int64_t agent = record->GetKJYWRID();
                // The insert into the set reports whether the key is new. Three deleted rows of
                // one payee and month, for different periods or items, therefore lead to one
                // update.
                if (seen.insert(Format("%d|%s|%s", agent, nsrid, sdyf)).second)
                    payees.push_back({agent, nsrid, sdyf});
            }
        }
        run->SetPosition(count ? i * 50 / count : 50);
        if (i % 50 == 0) run->ProcessMessages();
    }
    const int kept = static_cast<int>(payees.size());
    // The division by kept is reached only inside the loop, so an empty list cannot divide by
    // zero. The first failed update ends the method with -1 and leaves the payees after it
    // unmarked.
    for (int i = 0; i < kept; ++i) {
        run->SetPosition(50 + i * 50 / kept);
        if (i % 50 == 0) run->ProcessMessages();
        // The condition names neither period nor item: the mark goes to all rows that the payee
        // still has in this table for that month. The values follow the order of the three
        // placeholders.
        if (UpdateGXBZByNSR(" WHERE KJYWRID=? AND NSRID=? AND SDYF=?", payees[static_cast<std::size_t>(i)]) != 0)
            return -1;
    }
    return 0;
}

// Sets GXBZ to 1 on the rows that the condition picks. The condition is joined straight to the SET
// clause, so it must bring its leading space and the word WHERE; an empty one would mark the whole
// table.
std::int32_t TQWT_YKYJ_TaxItemManagerGZXJ::UpdateGXBZByNSR(const std::string& where, const BoundValues& values) {
    std::string table;
    GetTableName(table);
    const std::string sql = "UPDATE " + table + " SET GXBZ = ?" + where;
    // The 1 for SET goes first because its placeholder stands before those of the condition.
    BoundValues all{std::int64_t{1}};
    all.insert(all.end(), values.begin(), values.end());
    auto db = WagetaxDatabase();
    ComPtr<IDBCommand> command;
    db->NewCommand(0, command);
    std::string reason;
    if (!ExecCommand(command.get(), sql, all, reason)) {
        LogError(TraceName("UpdateGXBZByNSR") + "报错：" + sql, reason);
        ErrorInfo->SetError(1, "数据执行出错。");
        return -1;
    }
    return 0;
}

void TQWT_YKYJ_TaxItemManagerGZXJ::DoBeforeModifyColumn(IQWT_YKYJ_TaxItem* item, const std::string& propName) {
    // An income set by hand no longer follows an apportionment formula.
    if (propName != "SRE") return;
    // Only the wage interface has this field, so a record of another kind is passed over without
    // an error.
    if (auto wage = ComPtr<IQWT_YKYJ_TaxItem>(item).as<IQWT_YKYJ_TaxItemGZXJ>()) wage->SetSYGS("");
}

// ---- reading a row ----------------------------------------------------------------------------

void TQWT_YKYJ_TaxItemManagerGZXJ::DoReadField(const std::string& field, IDBValue* value, IQWT_YKYJ_TaxItem* item) {
    enum Field {
        KJYWRID, SJLY, GXBZ, QSRQ, ZZRQ, SDYF, KJYF, BZ, WYID, SYGS, SRE, MSSD, JMSE, YKJSE, ZYKCDJZE, JNTS, JWTS,
        JNZF, JWZF, JBYLAOBXF, JBYLBXF, SYBXF, ZFGJJ, ZNJYZC, DBYLZC, JXJYZC, SYLRZC, ZFDKLXZC, ZFZJZC, ZNJYZCLJ,
        DBYLZCLJ, JXJYZCLJ, SYLRZCLJ, ZFDKLXZCLJ, ZFZJZCLJ, NJ, SYJKBX, SYYLBX, JCFY, QT
    };
    // Totals (BQZXKCHJ, BQZXFJKCHJ, BQQTKCHJ, KCJJCHJ, QTJE, ZXFJKCHJLJ) are the record's own sums.
    static const std::unordered_map<std::string, Field> fields = {
        {"KJYWRID", KJYWRID},     {"SJLY", SJLY},         {"GXBZ", GXBZ},         {"QSRQ", QSRQ},
        {"ZZRQ", ZZRQ},           {"SDYF", SDYF},         {"KJYF", KJYF},         {"BZ", BZ},
        {"WYID", WYID},           {"SYGS", SYGS},         {"SRE", SRE},           {"MSSD", MSSD},
        {"JMSE", JMSE},           {"YKJSE", YKJSE},       {"ZYKCDJZE", ZYKCDJZE}, {"JNTS", JNTS},
        {"JWTS", JWTS},           {"JNZF", JNZF},         {"JWZF", JWZF},         {"JBYLAOBXF", JBYLAOBXF},
        {"JBYLBXF", JBYLBXF},     {"SYBXF", SYBXF},       {"ZFGJJ", ZFGJJ},       {"ZNJYZC", ZNJYZC},
        {"DBYLZC", DBYLZC},       {"JXJYZC", JXJYZC},     {"SYLRZC", SYLRZC},     {"ZFDKLXZC", ZFDKLXZC},
        {"ZFZJZC", ZFZJZC},       {"ZNJYZCLJ", ZNJYZCLJ}, {"DBYLZCLJ", DBYLZCLJ}, {"JXJYZCLJ", JXJYZCLJ},
        {"SYLRZCLJ", SYLRZCLJ},   {"ZFDKLXZCLJ", ZFDKLXZCLJ}, {"ZFZJZCLJ", ZFZJZCLJ}, {"NJ", NJ},
        {"SYJKBX", SYJKBX},       {"SYYLBX", SYYLBX},     {"JCFY", JCFY},         {"QT", QT}};
    const auto it = fields.find(field);
    if (it == fields.end() || !value) return;
    // Only the nested object the column belongs to is fetched: a month's load reads every column
    // of every row.
    ComPtr<IQWT_YKYJ_TaxItemGZXJ> wage = ComPtr<IQWT_YKYJ_TaxItem>(item).as<IQWT_YKYJ_TaxItemGZXJ>();
    // The pointer stays in scope for the whole method because w, and the lambdas that use w, refer
    // to the object it holds.
    if (!wage) return;
    auto& w = *wage;
    auto special = [&] {
        ComPtr<IQWT_YKYJ_BQZXKC> o;
        w.GetBQZXKC(o);
        return o;
    };
    // The accumulated object has the same interface as the month's, which is why a column ending
    // in LJ is stored with the setter of the plain name: ZNJYZCLJ goes through SetZNJYZC of the
    // accumulated object.
    auto additional = [&](bool accumulated) {
        ComPtr<IQWT_YKYJ_BQZXFJKC> o;
        if (accumulated) w.GetLJZXFJKC(o);
        else w.GetBQZXFJKC(o);
        return o;
    };
    auto other = [&] {
        ComPtr<IQWT_YKYJ_BQQTKC> o;
        w.GetBQQTKC(o);
        return o;
    };
    auto text = [value] { return StoredText(value); };
    auto date = [value] {
        // Begins at 0.0, so the result is defined even where StoredDate leaves it alone.
        TDateTime d(0.0);
        StoredDate(value, d);
        return d;
    };
    const auto money = [value] { return StoredAmount(value); };
    switch (it->second) {
        case KJYWRID: w.SetKJYWRID(value->AsInteger()); break;
        case SJLY: w.SetSJLY(value->AsInteger()); break;
        case GXBZ: w.SetGXBZ(value->AsInteger()); break;
        case QSRQ: w.SetQSRQ(date()); break;
        case ZZRQ: w.SetZZRQ(date()); break;
        case SDYF: w.SetSDYF(text()); break;
        case KJYF: w.SetKJYF(text()); break;
        case BZ: w.SetBZ(text()); break;
        case WYID: w.SetWYID(text()); break;
        case SYGS: w.SetSYGS(text()); break;
        case SRE: w.SetSRE(money()); break;
        case MSSD: w.SetMSSD(money()); break;
        case JMSE: w.SetJMSE(money()); break;
        case YKJSE: w.SetYKJSE(money()); break;
        case ZYKCDJZE: w.SetZYKCDJZE(money()); break;
        case JNTS: w.SetJNTS(money()); break;
        case JWTS: w.SetJWTS(money()); break;
        case JNZF: w.SetJNZF(money()); break;
        case JWZF: w.SetJWZF(money()); break;
        case JBYLAOBXF: special()->SetJBYLAOBXF(money()); break;
        case JBYLBXF: special()->SetJBYLBXF(money()); break;
        case SYBXF: special()->SetSYBXF(money()); break;
        case ZFGJJ: special()->SetZFGJJ(money()); break;
        case ZNJYZC: additional(false)->SetZNJYZC(money()); break;
        case DBYLZC: additional(false)->SetDBYLZC(money()); break;
        case JXJYZC: additional(false)->SetJXJYZC(money()); break;
        case SYLRZC: additional(false)->SetSYLRZC(money()); break;
        case ZFDKLXZC: additional(false)->SetZFDKLXZC(money()); break;
        case ZFZJZC: additional(false)->SetZFZJZC(money()); break;
        case ZNJYZCLJ: additional(true)->SetZNJYZC(money()); break;
        case DBYLZCLJ: additional(true)->SetDBYLZC(money()); break;
        case JXJYZCLJ: additional(true)->SetJXJYZC(money()); break;
        case SYLRZCLJ: additional(true)->SetSYLRZC(money()); break;
        case ZFDKLXZCLJ: additional(true)->SetZFDKLXZC(money()); break;
        case ZFZJZCLJ: additional(true)->SetZFZJZC(money()); break;
        case NJ: other()->SetNJ(money()); break;
        case SYJKBX: other()->SetSYJKBX(money()); break;
        case SYYLBX: other()->SetSYYLBX(money()); break;
        case JCFY: other()->SetJCFY(money()); break;
        case QT: other()->SetQT(money()); break;
    }
}

// ---- totals ----------------------------------------------------------------------------------

Currency TQWT_YKYJ_TaxItemManagerGZXJ::Total(const char* operation, const std::string& sql, bool itemCondition) {
    try {
        std::string text = sql;
        BoundValues values{std::int64_t{RequiredAgentId()}, CurrentMonth()};
        if (itemCondition) {
            std::string condition;
            // Appends to values as well as filling the text: with one item code the list becomes
            // agent, month, code, just as the placeholders read.
            GetSDXMCondition(condition, values);
            text += condition;
        }
        return FirstAmount(operation, text, values);
    } catch (const std::exception& e) {
        Fail(operation, e.what());
        return {};
    }
}

// Adds up SRE for the month from QWT_YKYJ_GZXJJSB, whereas the four totals after it read
// QWT_YKYJ_GZXJFCB. The false leaves out the item condition, so the rows of all items count.
Currency TQWT_YKYJ_TaxItemManagerGZXJ::GetTotalLJSRE() {
    return Total("GetTotalLJSRE", "SELECT SUM(SRE + 0.00) + 0.00 AS SRE FROM QWT_YKYJ_GZXJJSB WHERE KJYWRID=? AND SDYF =? ",
                 false);
}

// In this and the three totals that follow, SUM over no rows is NULL in SQL, and adding 0.00 keeps
// it NULL; a month without rows reaches FirstAmount as a null, not as a zero.
Currency TQWT_YKYJ_TaxItemManagerGZXJ::GetTotalYBTSE() {
    return Total("GetTotalYBTSE",
                 "SELECT sum(YBTSE + 0.00) + 0.00 AS YBTSE FROM QWT_YKYJ_GZXJFCB WHERE KJYWRID=? AND SDYF =? ", true);
}

Currency TQWT_YKYJ_TaxItemManagerGZXJ::GetTotalYingKJSE() {
    return Total("GetTotalYingKJSE",
                 "SELECT sum(YINGKJSE + 0.00) + 0.00 AS YINGKJSE FROM QWT_YKYJ_GZXJFCB WHERE KJYWRID=? AND SDYF =? ",
                 true);
}

Currency TQWT_YKYJ_TaxItemManagerGZXJ::GetTotalYKJSE() {
    return Total("GetTotalYKJSE",
                 "SELECT sum(YKJSE + 0.00) + 0.00 AS YKJSE FROM QWT_YKYJ_GZXJFCB WHERE KJYWRID=? AND SDYF =? ", true);
}

Currency TQWT_YKYJ_TaxItemManagerGZXJ::GetTotalYNSE() {
    return Total("GetTotalYNSE",
                 "SELECT sum(YNSE + 0.00) + 0.00 AS YNSE FROM QWT_YKYJ_GZXJFCB WHERE KJYWRID=? AND SDYF =? ", true);
}

// ---- payees -----------------------------------------------------------------------------------

std::int32_t TQWT_YKYJ_TaxItemManagerGZXJ::DoFilterNsr(INsrItem* payee, std::string& field, IQWT_YKYJ_TaxItem*) {
    try {
        if (TQWT_YKYJ_TaxItemManager::DoFilterNsr(payee, field, nullptr) != 0) return -1;
        std::string sdyf, kjyf;
        SystemMonths(sdyf, kjyf);
        // The employee rule holds only when SDYF is not before KJYF. With both at "202405" another
        // type of payee is refused; with SDYF "202404" the same payee passes.
        if (sdyf >= kjyf && payee->GetRZSGLX() != EmploymentTypeCode(&IRZSGCYLXCodeDict::GetEmployeeCode)) {
            std::string nsrid;
            payee->GetNSRID(nsrid);
            // Tells the caller which field the refusal concerns; it is set only on this refusal,
            // otherwise field stays as the base left it.
            field = "SFGY";
            ErrorInfo->SetError(kGzxjNotEmployee, Format("纳税人需为[雇员]。", nsrid));
            return -1;
        }
        return 0;
    } catch (const std::exception& e) {
        Fail("DoFilterNsr", e.what());
        return -1;
    }
}

std::int32_t TQWT_YKYJ_TaxItemManagerGZXJ::DoLoadNsrZeroData(ComPtr<INsrItems>& list, bool clear,
                                                             IQWT_YKYJ_TaxItems* records, IProgressView* progress,
                                                             const std::string& sdyf) {
    // Adds only the item code to the shared load. It passes WageCode and not SDXM, so the load
    // stays on the wage item whatever SDXM holds.
    return LoadNsrZeroData(list, clear, records, progress, sdyf, WageCode);
}

// ---- zero-income records ------------------------------------------------------------------------

bool TQWT_YKYJ_TaxItemManagerGZXJ::RefuseDeclaredMonth() {
    if (!RequiredDeclareManager()->IsDeclared()) return false;
    ErrorInfo->SetError(kGzxjMonthDeclared,
                        Format("发放月份[%s]的数据已经正常申报，不能再重新生成数据！", CurrentMonth()));
    return true;
}

std::int32_t TQWT_YKYJ_TaxItemManagerGZXJ::GenerateZeroSRObjects(INsrItems* payees, IQWT_YKYJ_TaxItems* target,
                                                                 IProgressView* progress, const std::string& options) {
    TraceScope trace("TTaxItemManager.GenerateZeroSRObjects");
    try {
        // Initialization comes before the check of the month, and both come before any record is
        // made, so a declared month is refused without side effects on the target list.
        if (!Initialized && Init() != 0) return -1;
        if (RefuseDeclaredMonth()) return -1;
        // The local pointer holds the view, whether given or default, until the generation is
        // over; only the plain pointer is passed on.
        ComPtr<IProgressView> view(progress);
        if (!view) view = DefaultProgressView();
        return DoGenerateZeroSRObjects(payees, target, view.get(), options);
    } catch (const std::exception& e) {
        Fail("GenerateZeroSRObjects", e.what());
        return -1;
    }
}

// Makes one zero-income record per eligible payee, checks it, and hands the good ones with the
// text of the failures to StoreZeroIncomeRecords. A refused payee does not stop the others. A null
// payee list counts as empty and still reaches the storing step.
std::int32_t TQWT_YKYJ_TaxItemManagerGZXJ::DoGenerateZeroSRObjects(INsrItems* payees, IQWT_YKYJ_TaxItems* target,
                                                                   IProgressView* progress,
                                                                   const std::string& options) {
    TraceScope trace(TraceName("DoGenerateZeroSRObjects"));
    try {
        const int count = payees ? payees->GetCount() : 0;
        const std::string code = ParamOf(options, "SDXM");
        std::int32_t sjly = 0;
        const std::string source = trim(ParamOf(options, "SJLY"));
        if (!source.empty()) {
            long long value = 0;
            // A missing SJLY and one that is not a number both give 0; neither is reported as an
            // error.
            sjly = tryParseInt(source, value) ? static_cast<std::int32_t>(value) : 0;
        }
        std::string sdyf, kjyf;
        SystemMonths(sdyf, kjyf);
        const std::int32_t employee = EmploymentTypeCode(&IRZSGCYLXCodeDict::GetEmployeeCode);
        ComPtr<IQWT_YKYJ_TaxItems> made;
        NewTaxItems(made);
        if (!made) throw std::runtime_error("创建数据列表失败。");
        std::string failures;
        {
            // The inner block ends this progress run before StoreZeroIncomeRecords gets the same
            // view.
            ProgressRun run(progress);
            run.start(Format("正在准备生成数据[%d/%d]，请稍等", 0, count), count, "进度");
            NewItemDefaults defaults(*this);
            for (int i = 0; i < count; ++i) {
                run->SetPosition(i);
                run->SetText(Format("正在准备生成数据[%d/%d]，请稍等", i + 1, count));
                ComPtr<INsrItem> payee;
                payees->GetNsrItem(i, payee);
                // Employees only, in any month. If SDYF is before KJYF that is enough; otherwise
                // NSRZT must be 0 and the month of RZSGRQ not later than SDYF. For SDYF "202405",
                // a date of 20 May 2024 qualifies and 1 June 2024 does not.
                const bool wanted = payee && payee->GetRZSGLX() == employee &&
                                    (sdyf < kjyf || (payee->GetNSRZT() == 0 && gzxj::MonthOf(payee->GetRZSGRQ()) <= sdyf));
                if (wanted) {
                    ComPtr<IQWT_YKYJ_TaxItem> record = NewZeroIncomeRecord(payee.get(), code);
                    // Stops the whole run: the records made so far are only in the local list, so
                    // none of them is stored.
                    if (!record) return -1;
                    bool refused = false;
                    // A result other than 0 is not yet a refusal. Only entries marked as errors
                    // refuse the record; one with other remarks alone is still added. Two errors
                    // of one payee give two lines in the failure text.
                    if (VerifyObject(record.get(), "") != 0) {
                        std::string list;
                        record->GetErrorMsg(list);
                        for (const auto& entry : CheckEntries(list)) {
                            if (!entry.error) continue;
                            refused = true;
                            failures += "\r\n" + gzxj::PayeeLine(payee.get()) + "，" + entry.message;
                        }
                    }
                    if (!refused) {
                        // Set after the check, so VerifyObject sees the record before it has the
                        // requested SJLY.
                        record->SetSJLY(sjly);
                        made->AddTaxItem(record.get());
                    }
                }
                run->ProcessMessages();
            }
        }
        return StoreZeroIncomeRecords(made.get(), target, failures, progress);
    } catch (const std::exception& e) {
        Fail("DoGenerateZeroSRObjects", e.what());
        return -1;
    }
}

}  // namespace qwt::wagetax
