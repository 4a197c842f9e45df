#pragma once
// A concrete item manager over the wage table for the base manager's tests and benchmark, and a
// double of the declaration sub-table manager that keeps its rows in memory.
#include <cstdint>
#include <map>
#include <string>

#include "kernel/bo/businessobject.h"
#include "kernel/intf/ykyj.h"
#include "wagetax/core/managers/itemmanager.h"

namespace qwt::wagetax::test {

// The base manager with the wage table's plain columns: a record of a negative income cannot be
// saved (the builder refuses it with a message), and a record may ask for a save type of its
// own through its "SAVETYPE" tag.
class TestWageManager : public TQWT_YKYJ_TaxItemManager {
    QWT_CLASS_NAME(TestWageManager)
public:
    TestWageManager();
    void GetTableName(std::string& out) override { out = "QWT_YKYJ_GZXJB"; }
    void GetBGTableName(std::string& out) override { out = "QWT_YKYJ_GZXJBBG"; }
    void GetSDXMMC(std::string& out) override { out = "正常工资薪金"; }
    void GetColumnInfoName(std::string& out) override { out = "QWT_YKYJ_GZXJMXB"; }
    bool IsMySDXM(const std::string& sdxm) override { return sdxm == SDXM; }
    Currency GetTotalLJSRE() override { return {}; }
    Currency GetTotalYingKJSE() override { return {}; }
    Currency GetTotalYKJSE() override { return {}; }
    Currency GetTotalYBTSE() override { return {}; }
    Currency GetTotalYNSE() override { return {}; }
    void DoReadField(const std::string& field, IDBValue* value, IQWT_YKYJ_TaxItem* item) override;
    std::int32_t DoGetSaveSQL(SaveStatement& out, IQWT_YKYJ_TaxItem* item) override;

    // A table several items share: the item's condition on SDXM.
    bool sharedTable = false;
    void GetSDXMCondition(std::string& sql, BoundValues& values) override;
    // The builder answers success without a statement for this payee.
    std::string emptyStatementFor;

    bool initialised() const { return Initialized; }
};

// One row of the sub-table, held in memory.
class FakeSBCBItem : public BusinessObject<IQWT_YKYJ_SBCBItem> {
public:
    std::int32_t kjywrid = 0, sbrc = 0, sbrs = 0, gxbz = 0;
    std::string sdyf, kjyf, sdxm;
    Currency sre, kcjjchj, ybtse, mssd;

    std::int32_t GetKJYWRID() override { return kjywrid; }
    void GetSDYF(std::string& out) override { out = sdyf; }
    void GetKJYF(std::string& out) override { out = kjyf; }
    void GetSDXM(std::string& out) override { out = sdxm; }
    std::int32_t GetSBRC() override { return sbrc; }
    std::int32_t GetSBRS() override { return sbrs; }
    Currency GetSRE() override { return sre; }
    Currency GetKCJJCHJ() override { return kcjjchj; }
    Currency GetYBTSE() override { return ybtse; }
    Currency GetMSSD() override { return mssd; }
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = nullptr; }
    std::int32_t GetGXBZ() override { return gxbz; }
    void SetKJYWRID(std::int32_t v) override { kjywrid = v; }
    void SetSDYF(const std::string& v) override { sdyf = v; }
    void SetKJYF(const std::string& v) override { kjyf = v; }
    void SetSDXM(const std::string& v) override { sdxm = v; }
    void SetSBRC(std::int32_t v) override { sbrc = v; }
    void SetSBRS(std::int32_t v) override { sbrs = v; }
    void SetSRE(Currency v) override { sre = v; }
    void SetKCJJCHJ(Currency v) override { kcjjchj = v; }
    void SetYBTSE(Currency v) override { ybtse = v; }
    void SetMSSD(Currency v) override { mssd = v; }
    void SetGXBZ(std::int32_t v) override { gxbz = v; }
    void Assign(IQWT_YKYJ_SBCBItem* source) override;
};

// The sub-table manager: rows by "month|item"; a fresh zero row for one not saved yet.
class FakeSBCBManager : public BusinessObject<IQWT_YKYJ_SBCBManager> {
public:
    FakeSBCBManager();
    std::map<std::string, ComPtr<FakeSBCBItem>> rows;
    int fetches = 0, saves = 0;
    std::int32_t saveResult = 0;  // non-zero: the save fails with "数据保存出错。"

    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = error_; }
    void NewSBCBItem(ComPtr<IQWT_YKYJ_SBCBItem>& out) override { out = makeCom<FakeSBCBItem>(); }
    void NewSBCBItems(ComPtr<IQWT_YKYJ_SBCBItems>& out) override { out = nullptr; }
    std::int32_t SaveObjects(IQWT_YKYJ_SBCBItems*, const std::string&) override { return -1; }
    std::int32_t SaveObject(IQWT_YKYJ_SBCBItem* item, const std::string& params, IDBCommand* command) override;
    std::int32_t GetSBCBItems(ComPtr<IQWT_YKYJ_SBCBItems>& out, const std::string&) override {
        out = nullptr;
        return 0;
    }
    std::int32_t GetSBCBItem(ComPtr<IQWT_YKYJ_SBCBItem>& out, const std::string& sdyf,
                             const std::string& sdxm) override;

    // The stored row of a month and item; none when not saved.
    FakeSBCBItem* row(const std::string& sdyf, const std::string& sdxm);

private:
    ComPtr<IErrorInfo> error_;
};

// The one double of the process, registered with the service factory as the sub-table manager
// on first use (the test program keeps it for good); emptied by each call.
FakeSBCBManager& SBCBDouble();

// One record saved alone with options given as a value: the operation may write into its text.
template <class Manager>
std::int32_t SaveAlone(Manager& manager, IQWT_YKYJ_TaxItem* item, std::string options) {
    return manager.SaveObject(item, options);
}

}  // namespace qwt::wagetax::test
