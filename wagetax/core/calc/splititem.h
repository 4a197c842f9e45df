/*
 * Holds one split row as plain stored values and groups such rows in a list that can be searched
 * by SDXM code. The row computes nothing: whoever makes the split writes the amounts through the
 * setters, and readers take them back through the getters or by property name. The list hands rows
 * out as interfaces, so its users need not know the row class.
 */
#pragma once
// The wage result split over the wage sub-items: one split row per sub-item, and their list.
#include <cstdint>
#include <string>

#include "wagetax/core/calc/calcrecord.h"

namespace qwt::wagetax {

// Setters neither check a value nor recalculate another field. After SetYNSE, for example, YBTSE
// still holds its former amount, so a caller that changes one amount must also store those that
// depend on it.
class TYKYJSplitItem : public BusinessObjectOn<TYKYJCalcBase, IYKYJSplitItem> {
    // Ties each property name to the field that holds it. A field added to the class needs an
    // entry here as well to be reachable by name. YINGKJSE and YKJSE are two separate amounts
    // despite the similar names.
    QWT_PROPERTIES(TYKYJSplitItem, TYKYJCalcBase,
                   prop("SDXM", &TYKYJSplitItem::sdxm_),
                   prop("SRE", &TYKYJSplitItem::sre_),
                   prop("MSSR", &TYKYJSplitItem::mssr_),
                   prop("JCFY", &TYKYJSplitItem::jcfy_),
                   prop("ZXKC", &TYKYJSplitItem::zxkc_),
                   prop("ZNJYZC", &TYKYJSplitItem::znjyzc_),
                   prop("ZFDKLXZC", &TYKYJSplitItem::zfdklxzc_),
                   prop("ZFZJZC", &TYKYJSplitItem::zfzjzc_),
                   prop("SYLRZC", &TYKYJSplitItem::sylrzc_),
                   prop("JXJYZC", &TYKYJSplitItem::jxjyzc_),
                   prop("ZYKCDJZE", &TYKYJSplitItem::zykcdjze_),
                   prop("ZXFJKC", &TYKYJSplitItem::zxfjkc_),
                   prop("QTKC", &TYKYJSplitItem::qtkc_),
                   prop("YNSSDE", &TYKYJSplitItem::ynssde_),
                   prop("SL", &TYKYJSplitItem::sl_),
                   prop("SSKCS", &TYKYJSplitItem::sskcs_),
                   prop("YNSE", &TYKYJSplitItem::ynse_),
                   prop("JMSE", &TYKYJSplitItem::jmse_),
                   prop("YINGKJSE", &TYKYJSplitItem::yingkjse_),
                   prop("YKJSE", &TYKYJSplitItem::ykjse_),
                   prop("YBTSE", &TYKYJSplitItem::ybtse_),
                   prop("Status", &TYKYJSplitItem::status_))
public:
    void GetSDXM(std::string& out) override { out = sdxm_; }
    Currency GetSRE() override { return sre_; }
    Currency GetMSSR() override { return mssr_; }
    Currency GetJCFY() override { return jcfy_; }
    Currency GetZXKC() override { return zxkc_; }
    Currency GetZXFJKC() override { return zxfjkc_; }
    Currency GetQTKC() override { return qtkc_; }
    Currency GetYNSSDE() override { return ynssde_; }
    Currency GetSL() override { return sl_; }
    Currency GetSSKCS() override { return sskcs_; }
    Currency GetYNSE() override { return ynse_; }
    Currency GetJMSE() override { return jmse_; }
    Currency GetYINGKJSE() override { return yingkjse_; }
    Currency GetYKJSE() override { return ykjse_; }
    Currency GetYBTSE() override { return ybtse_; }
    std::uint32_t GetStatus() override { return status_; }
    void SetSDXM(const std::string& value) override { sdxm_ = value; }
    void SetSRE(Currency value) override { sre_ = value; }
    void SetMSSR(Currency value) override { mssr_ = value; }
    void SetJCFY(Currency value) override { jcfy_ = value; }
    void SetZXKC(Currency value) override { zxkc_ = value; }
    void SetZXFJKC(Currency value) override { zxfjkc_ = value; }
    void SetQTKC(Currency value) override { qtkc_ = value; }
    void SetYNSSDE(Currency value) override { ynssde_ = value; }
    void SetSL(Currency value) override { sl_ = value; }
    void SetSSKCS(Currency value) override { sskcs_ = value; }
    void SetYNSE(Currency value) override { ynse_ = value; }
    void SetJMSE(Currency value) override { jmse_ = value; }
    void SetYINGKJSE(Currency value) override { yingkjse_ = value; }
    void SetYKJSE(Currency value) override { ykjse_ = value; }
    void SetYBTSE(Currency value) override { ybtse_ = value; }
    void SetStatus(std::uint32_t value) override { status_ = value; }
    // Of the amounts listed one by one in the property table, ZNJYZC, ZFDKLXZC, ZFZJZC and SYLRZC
    // have no getter or setter in this class, unlike JXJYZC and ZYKCDJZE here.
    Currency GetJXJYZC() override { return jxjyzc_; }
    Currency GetZYKCDJZE() override { return zykcdjze_; }
    void SetJXJYZC(Currency value) override { jxjyzc_ = value; }
    void SetZYKCDJZE(Currency value) override { zykcdjze_ = value; }

private:
    // The key FindBySDXM compares. Nothing in the row or the list keeps it unique, and a second
    // row with the same code is not reached by that search.
    std::string sdxm_;
    Currency sre_, mssr_, jcfy_, zxkc_, znjyzc_, zfdklxzc_, zfzjzc_, sylrzc_, jxjyzc_, zykcdjze_, zxfjkc_, qtkc_,
        ynssde_, sl_, sskcs_, ynse_, jmse_, yingkjse_, ykjse_, ybtse_;
    std::uint32_t status_ = 0;  // 1: made from the earlier months' amounts only (column SBSJBZ)
};

class TYKYJSplitItems : public ComImplements<TItems, IYKYJSplitItems> {
public:
    void GetSplitItem(int index, ComPtr<IYKYJSplitItem>& out) override;
    void SetSplitItem(int index, IYKYJSplitItem* item) override;
    // Leaves the result in out, null when no row carries the code, so callers must test it before
    // use.
    void FindBySDXM(const std::string& sdxm, ComPtr<IYKYJSplitItem>& out) override;
};

}  // namespace qwt::wagetax
