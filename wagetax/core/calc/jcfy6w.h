#pragma once
// The yearly basic-deduction list: the payees of the current agent and income year who take the
// year's basic deduction in full, kept in QWT_YKYJ_KC6W.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "kernel/bo/businessobject.h"
#include "kernel/bo/items.h"
#include "kernel/intf/ykyjcalc.h"

namespace qwt::wagetax {

class TQWT_YKTJ_Jcfy6wItem : public BusinessObject<IQWT_YKYJ_Jcfy6wItem> {
    QWT_PROPERTIES(TQWT_YKTJ_Jcfy6wItem, TBusinessObject,
                   prop("NSRID", &TQWT_YKTJ_Jcfy6wItem::nsridValue, &TQWT_YKTJ_Jcfy6wItem::SetNSRID),
                   prop("SFKC", &TQWT_YKTJ_Jcfy6wItem::sfkc_))
public:
    void GetNSRID(std::string& out) override { out = nsrid_; }
    void GetNsrItem(ComPtr<INsrItem>& out) override;
    std::int32_t GetSFKC() override { return sfkc_; }
    void GetErrorCode(std::string& out) override { out = errorCode_; }
    void SetNSRID(const std::string& value) override;
    void SetSFKC(std::int32_t value) override { sfkc_ = value; }
    void SetErrorCode(const std::string& value) override { errorCode_ = value; }
    void Clone(ComPtr<IQWT_YKYJ_Jcfy6wItem>& out) override;
    bool SameAs(IBusinessObject* other) override;

private:
    std::string nsridValue() const { return nsrid_; }

    std::string nsrid_;
    std::int32_t sfkc_ = 0;
    std::string errorCode_;
    ComPtr<INsrItem> payee_;
};

class TQWT_YKYJ_Jcfy6wItems : public ComImplements<TItems, IQWT_YKYJ_Jcfy6wItems> {
public:
    int Add(IInterface* item) override;
    void SetItem(int index, IInterface* item) override;
    void Clear() override;
    void Delete(int index) override;
    void Exchange(int index1, int index2) override;
    int AddItem(IQWT_YKYJ_Jcfy6wItem* item) override;
    void GetJcfy6wItem(int index, ComPtr<IQWT_YKYJ_Jcfy6wItem>& out) override;
    void FindByNsrid(const std::string& nsrid, ComPtr<IQWT_YKYJ_Jcfy6wItem>& out) override;
    void SetJcfy6wItem(int index, IQWT_YKYJ_Jcfy6wItem* item) override;
    void Sort(const std::string& propName, bool ascending) override;

private:
    void rebuildIndex();
    void forget(int index);  // drops the key of the item at index when it points there

    std::unordered_map<std::string, int> index_;  // NSRID -> position
    bool dirty_ = false;
};

class TQWT_YKYJ_Jcfy6wManager : public BusinessObject<IQWT_YKYJ_Jcfy6wManager> {
    QWT_CLASS_NAME(TQWT_YKYJ_Jcfy6wManager)
public:
    TQWT_YKYJ_Jcfy6wManager();
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = errorInfo_; }
    void NewJcfy6wItem(ComPtr<IQWT_YKYJ_Jcfy6wItem>& out) override;
    void NewJcfy6wItems(ComPtr<IQWT_YKYJ_Jcfy6wItems>& out) override;
    std::int32_t LoadData(ComPtr<IQWT_YKYJ_Jcfy6wItems>& items, IProgressView* progress) override;
    std::int32_t LocalDownLoad(ComPtr<IQWT_YKYJ_Jcfy6wItems>& items, IProgressView* progress) override;
    std::int32_t NetDownLoad(ComPtr<IQWT_YKYJ_Jcfy6wItems>& items, IProgressView* progress) override;
    std::int32_t SaveDatas(IQWT_YKYJ_Jcfy6wItems* items, ComPtr<IQWT_YKYJ_Jcfy6wItems>& failed,
                           IProgressView* progress) override;
    std::int32_t PreYearHasMatchedData(bool& matched, IProgressView* progress) override;
    std::int32_t DownloadNoKczz(ComPtr<IQWT_YKYJ_Jcfy6wItems>& items, IProgressView* progress) override;
    std::int32_t DownloadNeedConfirmed(ComPtr<IQWT_YKYJ_Jcfy6wItems>& items, IProgressView* progress) override;
    std::int32_t ExportTemplate(const std::string& fileName, IProgressView* progress) override;
    std::int32_t ImportExcelObjects(ComPtr<IQWT_YKYJ_Jcfy6wItems>& items, const std::string& fileName,
                                    IProgressView* progress) override;
    std::int32_t ExportFile(IQWT_YKYJ_Jcfy6wItems* items, const std::string& fileName,
                            IProgressView* progress) override;

protected:
    std::int32_t unavailable(const char* operation);

    ComPtr<IErrorInfo> errorInfo_;
};

}  // namespace qwt::wagetax
