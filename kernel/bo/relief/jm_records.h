/*
 * Holds the exemption schedule's data in three levels: a list of summaries, each with a payee, an
 * income item, a mode and an amount, and under each summary the detail lines that break the amount
 * down. Nothing forces the lines to add up to the amount; the verify states report whether they
 * do. Setters store what they are given, so linked values such as a payee and its identifier must
 * be set together by the caller. Line lists are handed out as the live object, whereas Assign
 * makes separate ones.
 */
#pragma once
// The records of the exemption schedule: detail lines, payee summaries, their lists and the query
// condition the views hand the manager. The withholding family uses them as they are; another
// family derives its classes, adding its interfaces and making its own classes through the
// protected makers.
#include <cstdint>
#include <functional>
#include <string>

#include "kernel/bo/businessobject.h"
#include "kernel/bo/items.h"
#include "kernel/bo/querycondition.h"
#include "kernel/intf/schedjm.h"

namespace qwt {

// One relief line under a summary. The property table covers the plain values and the tag; payee_
// is left out of it, so Assign has to carry it over by itself.
class TQWT_YKYJ_JMItem : public BusinessObject<IQWT_JMItem> {
    QWT_PROPERTIES(TQWT_YKYJ_JMItem, TBusinessObject,
        prop("KJYWRID", &TQWT_YKYJ_JMItem::kjywrid_),
        prop("NSRID", &TQWT_YKYJ_JMItem::nsrid_),
        prop("SDYF", &TQWT_YKYJ_JMItem::sdyf_),
        prop("SDXM", &TQWT_YKYJ_JMItem::sdxm_),
        prop("JMSX", &TQWT_YKYJ_JMItem::jmsx_),
        prop("JMXZ", &TQWT_YKYJ_JMItem::jmxz_),
        prop("JMJE", &TQWT_YKYJ_JMItem::jmje_),
        prop("SJLY", &TQWT_YKYJ_JMItem::sjly_),
        prop("JMFS", &TQWT_YKYJ_JMItem::jmfs_),
        prop("Tag", &TQWT_YKYJ_JMItem::tag_))

public:
    std::int32_t GetKJYWRID() override { return kjywrid_; }
    void GetNsrItem(ComPtr<INsrItem>& out) override { out = payee_; }
    void GetNSRID(std::string& out) override { out = nsrid_; }
    void GetSDYF(std::string& out) override { out = sdyf_; }
    void GetSDXM(std::string& out) override { out = sdxm_; }
    void GetJMSX(std::string& out) override { out = jmsx_; }
    void GetJMXZ(std::string& out) override { out = jmxz_; }
    Currency GetJMJE() override { return jmje_; }
    std::int32_t GetSJLY() override { return sjly_; }
    std::int32_t GetJMFS() override { return jmfs_; }
    void SetSJLY(std::int32_t v) override { sjly_ = v; }
    void SetKJYWRID(std::int32_t v) override { kjywrid_ = v; }
    // Leaves nsrid_ as it is. The import sets both, since grouping goes by the identifier and the
    // messages read the payee.
    void SetNsrItem(INsrItem* item) override { payee_ = item; }
    void SetNSRID(const std::string& v) override { nsrid_ = v; }
    void SetSDYF(const std::string& v) override { sdyf_ = v; }
    void SetSDXM(const std::string& v) override { sdxm_ = v; }
    void SetJMSX(const std::string& v) override { jmsx_ = v; }
    void SetJMXZ(const std::string& v) override { jmxz_ = v; }
    void SetJMJE(Currency v) override { jmje_ = v; }
    void SetJMFS(std::int32_t v) override { jmfs_ = v; }
    void Assign(IQWT_JMItem* source) override;
    void GetTag(std::string& out) override { out = tag_; }
    // Free text that travels with the line; the import keeps the sheet row here under "RowId".
    void SetTag(const std::string& v) override { tag_ = v; }

private:
    std::int32_t kjywrid_ = 0;
    std::string nsrid_, sdyf_, sdxm_, jmsx_, jmxz_;
    Currency jmje_;
    // jmfs_ is 0 for a tax reduction and 1 for exempt income.
    std::int32_t sjly_ = 0, jmfs_ = 0;
    std::string tag_;
    ComPtr<INsrItem> payee_;  // shared with the staff register
};

// The lines of one summary. The using declarations keep the base's GetItem and SetItem visible,
// which the typed overloads would otherwise hide.
class TQWT_YKYJ_JMItems : public ComImplements<TItems, IQWT_JMItems> {
public:
    using TItems::GetItem;
    using TItems::SetItem;
    void GetItem(int index, ComPtr<IQWT_JMItem>& out) override;
    void SetItem(int index, IQWT_JMItem* item) override;
    // Replaces the content with copies: old lines are dropped, null entries of the source are
    // skipped, and a null source gives an empty list.
    void Assign(IQWT_JMItems* source) override;

protected:
    // A new line of the family's class, for the copies of Assign.
    virtual ComPtr<IQWT_JMItem> NewLine();
};

// The amount of one payee for one income item and mode, with the lines that explain it. jmje_ is
// set on its own and never computed from the lines, which is what makes comparing the two
// worthwhile.
class TQWT_YKYJ_JMSummary : public BusinessObject<IQWT_JMSummary> {
    QWT_PROPERTIES(TQWT_YKYJ_JMSummary, TBusinessObject,
        prop("KJYWRID", &TQWT_YKYJ_JMSummary::kjywrid_),
        prop("NSRID", &TQWT_YKYJ_JMSummary::nsrid_),
        prop("SDYF", &TQWT_YKYJ_JMSummary::sdyf_),
        prop("SDXM", &TQWT_YKYJ_JMSummary::sdxm_),
        prop("JMJE", &TQWT_YKYJ_JMSummary::jmje_),
        prop("JMFS", &TQWT_YKYJ_JMSummary::jmfs_))

public:
    // Creates the base line list directly. A virtual call from a constructor does not reach a
    // derived class's NewDetails, which is why a derived family has to set its own list
    // afterwards.
    TQWT_YKYJ_JMSummary();
    ~TQWT_YKYJ_JMSummary() override;

    std::int32_t GetKJYWRID() override { return kjywrid_; }
    void GetNsrItem(ComPtr<INsrItem>& out) override { out = payee_; }
    void GetNSRID(std::string& out) override { out = nsrid_; }
    void GetSDYF(std::string& out) override { out = sdyf_; }
    void GetSDXM(std::string& out) override { out = sdxm_; }
    // Gives out the held list, not a copy: adding to it or clearing it changes this summary, and
    // the import fills its working summaries that way.
    void GetJMItems(ComPtr<IQWT_JMItems>& out) override { out = items_; }
    // Added up anew from the lines at each call, so it follows any change made through the list
    // from GetJMItems.
    Currency GetMXJMJE() override;
    std::int32_t GetJMFS() override { return jmfs_; }
    // Unfilled without lines, otherwise consistent or inconsistent depending on whether the lines'
    // total equals jmje_.
    std::int32_t GetVerifyState() override;
    Currency GetJMJE() override { return jmje_; }
    void SetJMFS(std::int32_t v) override { jmfs_ = v; }
    void SetKJYWRID(std::int32_t v) override { kjywrid_ = v; }
    void SetNsrItem(INsrItem* item) override { payee_ = item; }
    void SetNSRID(const std::string& v) override { nsrid_ = v; }
    void SetSDYF(const std::string& v) override { sdyf_ = v; }
    void SetSDXM(const std::string& v) override { sdxm_ = v; }
    // Does not touch or check the lines; a difference shows only in GetVerifyState.
    void SetJMJE(Currency v) override { jmje_ = v; }
    // Keeps the given list itself, so the caller and the summary then share it. None is replaced
    // by a new empty list.
    void SetJMItems(IQWT_JMItems* items) override;
    void Assign(IQWT_JMSummary* source) override;

protected:
    // A new empty line list of the family's class; a family's constructor sets it with SetJMItems.
    virtual ComPtr<IQWT_JMItems> NewDetails();

private:
    std::int32_t kjywrid_ = 0;
    std::string nsrid_, sdyf_, sdxm_;
    Currency jmje_;
    std::int32_t jmfs_ = 0;
    ComPtr<INsrItem> payee_;           // shared with the staff register
    ComPtr<IQWT_JMItems> items_;  // owned; never none
};

// The summaries of a schedule. Nothing here prevents two with the same payee, item and mode;
// FindSummary then returns the first.
class TQWT_YKYJ_JMSummarys : public ComImplements<TItems, IQWT_JMSummarys> {
public:
    using TItems::GetItem;
    using TItems::SetItem;
    void GetItem(int index, ComPtr<IQWT_JMSummary>& out) override;
    std::int32_t GetVerifyState() override;
    std::int32_t GetCountWithItems() override;
    // The total of all detail lines over all summaries, not of the summaries' own amounts.
    Currency GetMXJMJE() override;
    void SetItem(int index, IQWT_JMSummary* item) override;
    void FindSummary(const std::string& nsrid, const std::string& sdxm, std::int32_t jmfs,
                     ComPtr<IQWT_JMSummary>& out) override;
};

// A plain carrier of filter values, starting with zeros and empty texts. It checks nothing itself,
// so its reader has to deal with values left unset.
class TQWT_YKYJ_JMQueryCondition : public BusinessObjectOn<TQueryCondition, IQWT_JMQueryCondition> {
    QWT_PROPERTIES(TQWT_YKYJ_JMQueryCondition, TQueryCondition,
        prop("KJYWRID", &TQWT_YKYJ_JMQueryCondition::kjywrid_),
        prop("SDYF", &TQWT_YKYJ_JMQueryCondition::sdyf_),
        prop("JMDM", &TQWT_YKYJ_JMQueryCondition::jmdm_),
        prop("JMFS", &TQWT_YKYJ_JMQueryCondition::jmfs_),
        prop("TXZT", &TQWT_YKYJ_JMQueryCondition::txzt_))

public:
    void GetJMDM(std::string& out) override { out = jmdm_; }
    void GetSDYF(std::string& out) override { out = sdyf_; }
    std::int32_t GetKJYWRID() override { return kjywrid_; }
    std::int32_t GetJMFS() override { return jmfs_; }
    std::int32_t GetTXZT() override { return txzt_; }
    void SetSDYF(const std::string& v) override { sdyf_ = v; }
    void SetKJYWRID(std::int32_t v) override { kjywrid_ = v; }
    void SetJMDM(const std::string& v) override { jmdm_ = v; }
    void SetJMFS(std::int32_t v) override { jmfs_ = v; }
    void SetTXZT(std::int32_t v) override { txzt_ = v; }

private:
    std::int32_t kjywrid_ = 0;
    std::string sdyf_, jmdm_;
    std::int32_t jmfs_ = 0, txzt_ = 0;
};

// Text of a string getter of the schedule's records.
template <class T, class I>
std::string JMText(T* object, void (I::*getter)(std::string&)) {
    std::string out;
    // A null object gives an empty text, so messages can be built for a line without a payee. The
    // cast to the getter's own interface lets a derived object be passed with a getter of its
    // base.
    if (object) (static_cast<I*>(object)->*getter)(out);
    return out;
}

// Clears target, then appends a deep copy (made by make, then Assign) of every source summary;
// nothing when both are the same list.
void JMCopySummaries(IQWT_JMSummarys* target, IQWT_JMSummarys* source,
                     const std::function<ComPtr<IQWT_JMSummary>()>& make);

}  // namespace qwt
