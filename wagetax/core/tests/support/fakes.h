#pragma once
// Doubles of the managers the income-item records consult through the category manager: the
// declaration manager (its month), the tax-deferred pension schedule (its cap) and the item
// managers (table, caption, records to load). ManagerDoubles installs them for one test and
// takes them out again.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kernel/bo/businessobject.h"
#include "kernel/intf/ykyj.h"
#include "kernel/intf/ykyjrecords.h"

namespace qwt::wagetax::test {

// A constructor of the category manager's that hands out the one double it was given.
template <class T>
std::function<ComPtr<IInterface>()> handOut(const ComPtr<T>& manager) {
    return [manager]() -> ComPtr<IInterface> { return ComPtr<IInterface>(static_cast<IInterface*>(manager.get())); };
}

class FakeDeclareManager : public ComObject<IYKYJDeclareManager> {
public:
    std::string sdyf = "201901";
    int resets = 0;
    std::function<void()> onReset;  // called by every ResetDeclareInfo

    std::int32_t Init() override { return 0; }
    void GetSDYF(std::string& out) override { out = sdyf; }
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = nullptr; }
    void GetDeclareInfo(ComPtr<IQWT_DeclareInfo>& out) override { out = nullptr; }
    void SetSDYF(const std::string& value) override { sdyf = value; }
    void NewDeclareInfo(ComPtr<IQWT_DeclareInfo>& out) override { out = nullptr; }
    void NewDeclareInfos(ComPtr<IQWT_DeclareInfos>& out) override { out = nullptr; }
    std::int32_t SaveDeclareInfo(IQWT_DeclareInfo*) override { return 0; }
    void LoadData(const std::string&, ComPtr<IQWT_DeclareInfo>& out) override { out = nullptr; }
    std::int32_t LoadDataList(std::int32_t, ComPtr<IQWT_DeclareInfos>&) override { return 0; }
    std::int32_t Declare(IQWT_DeclareInfo*, IProgressView*) override { return 0; }
    std::int32_t FeedBack(IQWT_DeclareInfo*, IProgressView*) override { return 0; }
    std::int32_t StartAmend(IQWT_DeclareInfo*, IProgressView*) override { return 0; }
    std::int32_t RevokeAmend(IQWT_DeclareInfo*, IProgressView*) override { return 0; }
    std::int32_t InvalidDeclare(IQWT_DeclareInfo*, IProgressView*) override { return 0; }
    bool IsDeclared() override { return false; }
    bool CanDeclare() override { return true; }
    void ResetDeclareInfo() override {
        ++resets;
        if (onReset) onReset();
    }
    bool GenerateQueryFile(IQWT_DeclareInfo*, std::string&, std::int32_t) override { return false; }
    std::int32_t GenerateReport(IQWT_DeclareInfo*, const std::string&, IProgressView*) override { return 0; }
    std::int32_t CanDeclareEx(IProgressView*, const std::string&) override { return 0; }
    std::int32_t GetTaxPaymentResult(IQWT_DeclareInfo*, IProgressView*) override { return 0; }
    std::int32_t LoadAllNsridListBySDYF(const std::string&, ComPtr<IStringList>&, IProgressView*) override {
        return 0;
    }
    std::int32_t IsDeclaredNextSDYF(IQWT_DeclareInfo*) override { return 0; }
    void GetNormalDeclareByAmend(IQWT_DeclareInfo*, ComPtr<IQWT_DeclareInfo>& out) override { out = nullptr; }
};

class FakeSyylbxManager : public BusinessObject<IQWT_YKYJ_SYYLBXManager> {
public:
    Currency cap = Currency::fromInt(1000);
    int calls = 0;
    bool lastFixed = false;
    Currency GetSyylbxSx(bool fixedCap, Currency, Currency) override {
        ++calls;
        lastFixed = fixedCap;
        return cap;
    }
};

// Helpers of FakeItemManager (defined in fakes.cpp).
ComPtr<IErrorInfo> CreateErrorInfoForFakes();
ComPtr<IQWT_YKYJ_TaxItems> NewFakeTaxItems(const std::string& tableName);
ComPtr<IQWT_YKYJ_TaxQueryCondition> NewFakeCondition();
bool Matches(IQWT_YKYJ_TaxItem* record, IQWT_YKYJ_TaxQueryCondition* condition);

// An item manager that hands out real record lists and conditions and loads the records given
// to it whose payee id and item code match the condition (empty condition texts match all).
template <class I>
class FakeItemManager : public BusinessObject<I> {
public:
    std::string tableName;
    std::string caption;
    std::string itemCode;
    std::vector<ComPtr<IQWT_YKYJ_TaxItem>> records;
    std::int32_t recordCount = -1; // what GetRecordCount answers; the records' count when negative
    std::int32_t loadResult = 0;   // -1 makes LoadObjects fail with errorText
    std::string errorText = "读取工资薪金数据失败";
    int loads = 0;
    std::int32_t clearResult = 0;
    int clears = 0;
    std::function<void()> onClear;  // called by every ClearMemItems

    FakeItemManager() : error_(CreateErrorInfoForFakes()) {}
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = error_; }
    void GetTableName(std::string& out) override { out = tableName; }
    void GetItemCode(std::string& out) override { out = itemCode; }
    void GetItemCaption(std::string& out) override { out = caption; }
    std::int32_t GetRecordCount() override {
        return recordCount >= 0 ? recordCount : static_cast<std::int32_t>(records.size());
    }
    void NewTaxItems(ComPtr<IQWT_YKYJ_TaxItems>& out) override { out = NewFakeTaxItems(tableName); }
    void NewTaxQueryCondition(ComPtr<IQWT_YKYJ_TaxQueryCondition>& out) override { out = NewFakeCondition(); }
    std::int32_t LoadObjects(IQWT_YKYJ_TaxItems* items, IQWT_YKYJ_TaxQueryCondition* condition,
                             const std::string&) override {
        ++loads;
        if (loadResult != 0) {
            if (error_) error_->SetError(1, errorText);
            return loadResult;
        }
        for (const auto& r : records)
            if (Matches(r.get(), condition) && items) items->AddTaxItem(r.get());
        return 0;
    }
    std::int32_t ClearMemItems() override {
        ++clears;
        if (onClear) onClear();
        return clearResult;
    }

private:
    ComPtr<IErrorInfo> error_;
};

// Installs the doubles as the category manager's managers for the life of the object; every
// kind it does not set stays without a constructor. Taken out (and released) at destruction.
class ManagerDoubles {
public:
    ManagerDoubles();
    ~ManagerDoubles();
    ManagerDoubles(const ManagerDoubles&) = delete;
    ManagerDoubles& operator=(const ManagerDoubles&) = delete;

    ComPtr<FakeDeclareManager> declare = makeCom<FakeDeclareManager>();
    ComPtr<FakeSyylbxManager> syylbx = makeCom<FakeSyylbxManager>();
    ComPtr<FakeItemManager<IQWT_YKYJ_TaxItemManagerGZXJ>> gzxj = makeCom<FakeItemManager<IQWT_YKYJ_TaxItemManagerGZXJ>>();
    ComPtr<FakeItemManager<IQWT_YKYJ_TaxItemManagerQNJ>> qnj = makeCom<FakeItemManager<IQWT_YKYJ_TaxItemManagerQNJ>>();
    ComPtr<FakeItemManager<IQWT_YKYJ_TaxItemManagerGQJL>> gqjl = makeCom<FakeItemManager<IQWT_YKYJ_TaxItemManagerGQJL>>();

    // Leaves a kind without a manager (as before its library part exists).
    void remove(int kind);
};

}  // namespace qwt::wagetax::test
