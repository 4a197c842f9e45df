#pragma once
// The lists restricted-share records travel in, the filter of the restricted-share queries and
// the list of row errors an import reports.
#include <string>

#include "kernel/bo/items.h"
#include "kernel/bo/querycondition.h"
#include "kernel/intf/sharexfer.h"

namespace qwt::sharexfer {

class TQWT_FLSD_XSGItems : public ComImplements<TItems, IQWT_FLSD_XSGItems> {
public:
    using TItems::GetItem;
    // IItems: only restricted-share records enter the list.
    int Add(IInterface* item) override;
    void SetItem(int index, IInterface* item) override;
    void GetTaxItem(int index, ComPtr<IQWT_FLSD_XSGItem>& out) override;
    void SetTaxItem(int index, IQWT_FLSD_XSGItem* item) override { SetItem(index, item); }
    bool GetKeyed() override { return keyed_; }
    void SetKeyed(bool v) override { keyed_ = v; }
    int AddTaxItem(IQWT_FLSD_XSGItem* item) override { return Add(item); }
    int IndexOfWYID(const std::string& wyid) override;

private:
    bool keyed_ = true;
};

// The row errors of an import: only error informations enter the list.
class TErrorList : public ComImplements<TItems, IErrorList> {
public:
    using TItems::GetItem;
    int Add(IInterface* item) override;
    void SetItem(int index, IInterface* item) override;
    void GetError(int index, ComPtr<IErrorInfo>& out) override;
    void SetError(int index, IErrorInfo* error) override { SetItem(index, error); }
};

class TQWT_FLSD_XSGZRQueryCondition : public BusinessObjectOn<TQueryCondition, IQWT_FLSD_XSGZRQueryCondition> {
public:
    void GetZQZH(std::string& out) override { out = zqzh_; }
    void GetSDYF(std::string& out) override { out = sdyf_; }
    void SetZQZH(const std::string& v) override { zqzh_ = v; }
    void SetSDYF(const std::string& v) override { sdyf_ = v; }

private:
    std::string zqzh_, sdyf_;  // not published: reached through the interface only
};

}  // namespace qwt::sharexfer
