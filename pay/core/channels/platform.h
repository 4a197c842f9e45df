/*
 * Holds the data passed around while arrears are paid online, and the manager that works on it. An
 * arrears item carries its amounts and texts plus a list of its late-fee lines, and items travel
 * in a typed list. DownloadQsxxThird gives out such a list, GetPayTaxThirdUrl takes the chosen
 * items and gives out the page's parameters, and GetTaxPaymentResult takes a list again. Lists are
 * shared by pointer, so a change made through one holder is seen by the others.
 */
#pragma once
// Payment through an online payment platform: the agent's arrears and their late fees (NM016),
// the payment page's parameters for the chosen arrears (NM018) and, after the payment, the
// payment result asked of the family that owns each arrears' declaration.
#include <cstdint>
#include <string>

#include "kernel/bo/businessobject.h"
#include "kernel/bo/items.h"
#include "kernel/intf/paythird.h"

namespace qwt::pay {

// Declares a class name but no property list like the one the arrears item has, so its three
// fields are reached through the getters and setters.
class TTaxPayThirdQsxxSTZNJItem : public BusinessObject<ITaxPayThirdQsxxSTZNJItem> {
    QWT_CLASS_NAME(TTaxPayThirdQsxxSTZNJItem)

public:
    Currency GetDJZNJSE() override { return djznjse_; }
    void GetZNJSBXH(std::string& out) override { out = znjsbxh_; }
    void GetZSSBXH(std::string& out) override { out = zssbxh_; }
    void SetDJZNJSE(Currency value) override { djznjse_ = value; }
    void SetZNJSBXH(const std::string& value) override { znjsbxh_ = value; }
    void SetZSSBXH(const std::string& value) override { zssbxh_ = value; }

private:
    Currency djznjse_;
    std::string znjsbxh_, zssbxh_;
};

// The two using lines keep the base overloads visible. Without them the overrides below, which
// share their names, would hide GetItem and SetItem of TItems from callers that hold this class.
class TTaxPayThirdQsxxSTZNJItems : public ComImplements<TItems, ITaxPayThirdQsxxSTZNJItems> {
public:
    using TItems::GetItem;
    using TItems::SetItem;
    // Narrows the stored element to the late-fee interface, so callers need no query of their own.
    // The index goes to item() as it comes, with no range check here.
    void GetItem(int index, ComPtr<ITaxPayThirdQsxxSTZNJItem>& out) override {
        out = queryAs<ITaxPayThirdQsxxSTZNJItem>(item(index));
    }
    // The TItems:: qualifier is needed: an unqualified call with this pointer type would pick this
    // same overload and recurse without end.
    void SetItem(int index, ITaxPayThirdQsxxSTZNJItem* value) override { TItems::SetItem(index, value); }
};

class TTaxPayThirdQsxxItem : public BusinessObject<ITaxPayThirdQsxxItem> {
    using T = TTaxPayThirdQsxxItem;
    // Ties a name to each string and Currency field. The late-fee list is not among them and has
    // to be handled through GetSTZNJItems. A field added to the class needs its own entry here to
    // be known by name.
    QWT_PROPERTIES(TTaxPayThirdQsxxItem, TBusinessObject,
        qwt::prop("SKSSQQ", &T::skssqq_), qwt::prop("SKSSQZ", &T::skssqz_), qwt::prop("YZPZZLMC", &T::yzpzzlmc_),
        qwt::prop("YBTSE", &T::ybtse_), qwt::prop("YBTYE", &T::ybtye_), qwt::prop("XNZNJ", &T::xnznj_),
        qwt::prop("JKQX", &T::jkqx_), qwt::prop("SKSSSWJGDM", &T::skssswjgdm_),
        qwt::prop("SKSSSWJGMC", &T::skssswjgmc_), qwt::prop("SKGKDM", &T::skgkdm_), qwt::prop("SKGKMC", &T::skgkmc_),
        qwt::prop("DJZCLXDM", &T::djzclxdm_), qwt::prop("DJZCLXMC", &T::djzclxmc_), qwt::prop("ZNJHJ", &T::znjhj_),
        qwt::prop("SBXH", &T::sbxh_), qwt::prop("YZPZZLDM", &T::yzpzzldm_))

public:
    // Starts each item with its own empty list, so late-fee lines can be added without calling
    // SetSTZNJItems first.
    TTaxPayThirdQsxxItem() : late_(makeCom<TTaxPayThirdQsxxSTZNJItems>()) {}

    void GetDJZCLXDM(std::string& out) override { out = djzclxdm_; }
    void GetDJZCLXMC(std::string& out) override { out = djzclxmc_; }
    void GetJKQX(std::string& out) override { out = jkqx_; }
    void GetSKGKDM(std::string& out) override { out = skgkdm_; }
    void GetSKGKMC(std::string& out) override { out = skgkmc_; }
    void GetSKSSQQ(std::string& out) override { out = skssqq_; }
    void GetSKSSQZ(std::string& out) override { out = skssqz_; }
    void GetSKSSSWJGDM(std::string& out) override { out = skssswjgdm_; }
    void GetSKSSSWJGMC(std::string& out) override { out = skssswjgmc_; }
    // Gives out the item's own list, not a copy: lines added through the pointer become part of
    // the item.
    void GetSTZNJItems(ComPtr<ITaxPayThirdQsxxSTZNJItems>& out) override { out = late_; }
    Currency GetXNZNJ() override { return xnznj_; }
    Currency GetYBTSE() override { return ybtse_; }
    Currency GetYBTYE() override { return ybtye_; }
    void GetYZPZZLMC(std::string& out) override { out = yzpzzlmc_; }
    Currency GetZNJHJ() override { return znjhj_; }
    void GetSBXH(std::string& out) override { out = sbxh_; }
    void SetDJZCLXDM(const std::string& value) override { djzclxdm_ = value; }
    void SetDJZCLXMC(const std::string& value) override { djzclxmc_ = value; }
    void SetJKQX(const std::string& value) override { jkqx_ = value; }
    void SetSKGKDM(const std::string& value) override { skgkdm_ = value; }
    void SetSKGKMC(const std::string& value) override { skgkmc_ = value; }
    void SetSKSSQQ(const std::string& value) override { skssqq_ = value; }
    void SetSKSSQZ(const std::string& value) override { skssqz_ = value; }
    void SetSKSSSWJGDM(const std::string& value) override { skssswjgdm_ = value; }
    void SetSKSSSWJGMC(const std::string& value) override { skssswjgmc_ = value; }
    // Swaps the whole list for the caller's. Passing null leaves the item without a list, and
    // GetSTZNJItems then gives out null too.
    void SetSTZNJItems(ITaxPayThirdQsxxSTZNJItems* value) override { late_ = value; }
    void SetXNZNJ(Currency value) override { xnznj_ = value; }
    void SetYBTSE(Currency value) override { ybtse_ = value; }
    void SetYBTYE(Currency value) override { ybtye_ = value; }
    void SetYZPZZLMC(const std::string& value) override { yzpzzlmc_ = value; }
    void SetZNJHJ(Currency value) override { znjhj_ = value; }
    void SetSBXH(const std::string& value) override { sbxh_ = value; }
    void GetYZPZZLDM(std::string& out) override { out = yzpzzldm_; }
    void SetYZPZZLDM(const std::string& value) override { yzpzzldm_ = value; }

private:
    std::string skssqq_, skssqz_, yzpzzlmc_, jkqx_, skssswjgdm_, skssswjgmc_, skgkdm_, skgkmc_, djzclxdm_,
        djzclxmc_, sbxh_, yzpzzldm_;
    Currency ybtse_, ybtye_, xnznj_, znjhj_;
    ComPtr<ITaxPayThirdQsxxSTZNJItems> late_;
};

class TTaxPayThirdQsxxItems : public ComImplements<TItems, ITaxPayThirdQsxxItems> {
public:
    using TItems::GetItem;
    using TItems::SetItem;
    // Narrows as the late-fee list does, here to the arrears interface.
    void GetItem(int index, ComPtr<ITaxPayThirdQsxxItem>& out) override {
        out = queryAs<ITaxPayThirdQsxxItem>(item(index));
    }
    void SetItem(int index, ITaxPayThirdQsxxItem* value) override { TItems::SetItem(index, value); }
};

class TTaxPayThirdUrlItem : public BusinessObject<ITaxPayThirdUrlItem> {
    using T = TTaxPayThirdUrlItem;
    // These names cover the four fields of the class, so a new page parameter needs an entry here
    // besides its getter and setter.
    QWT_PROPERTIES(TTaxPayThirdUrlItem, TBusinessObject, qwt::prop("DATAID", &T::dataid_),
                   qwt::prop("APPID", &T::appid_), qwt::prop("SIGN", &T::sign_), qwt::prop("URL", &T::url_))

public:
    void GetAPPID(std::string& out) override { out = appid_; }
    void GetDATAID(std::string& out) override { out = dataid_; }
    void GetSIGN(std::string& out) override { out = sign_; }
    void GetURL(std::string& out) override { out = url_; }
    void SetAPPID(const std::string& value) override { appid_ = value; }
    void SetDATAID(const std::string& value) override { dataid_ = value; }
    void SetSIGN(const std::string& value) override { sign_ = value; }
    void SetURL(const std::string& value) override { url_ = value; }

private:
    std::string dataid_, appid_, sign_, url_;
};

// The NM018 request: for each chosen arrears its own entry, then one per late-fee line.
std::string PlatformPageRequest(ITaxPayThirdQsxxItems* chosen);

// Keeps no arrears of its own: lists come in and go out as parameters, and the error object is the
// one field declared here.
class TTaxPayThirdManager : public BusinessObject<ITaxPayThirdManager> {
    QWT_CLASS_NAME(TTaxPayThirdManager)

public:
    TTaxPayThirdManager();
    // Shares the manager's own error object rather than a snapshot of it, so its content can
    // change after the call.
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = error_; }
    // Makes a fresh list on each call and keeps no reference to it, so the caller is its sole
    // holder.
    void CreateQsxxItems(ComPtr<ITaxPayThirdQsxxItems>& out) override { out = makeCom<TTaxPayThirdQsxxItems>(); }
    std::int32_t DownloadQsxxThird(ComPtr<ITaxPayThirdQsxxItems>& list, IProgressView* progress) override;
    std::int32_t GetPayTaxThirdUrl(ITaxPayThirdQsxxItems* chosen, ComPtr<ITaxPayThirdUrlItem>& page,
                                   IProgressView* progress) override;
    std::int32_t GetTaxPaymentResult(ITaxPayThirdQsxxItems* items) override;

private:
    // Handles one item, where the public method takes the list. It wants a progress view, for
    // which the public method has no parameter.
    std::int32_t doGetTaxPaymentResult(ITaxPayThirdQsxxItem* item, IProgressView* progress);
    ComPtr<IErrorInfo> error_;
};

}  // namespace qwt::pay
