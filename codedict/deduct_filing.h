/*
 * Builds the dictionaries on two templates: the plain one for rows alone, and TFieldedCodeDict,
 * which adds a step for further fields. Its update runs Clear, adds the rows from a static table,
 * copies the names to the aliases and then calls the virtual fillFields, where a derived class
 * sets what its getters return. Getters and read-only properties draw on the same members, so they
 * have nothing useful to show until an update has run.
 */
#pragma once
// The filing-type and donation dictionaries: five small tables built into the program that name
// the filing forms of instalment and deferred tax payment on equity incentives and technology
// contributions, and the deduction modes of donations. Aliases equal the names.
#include <span>
#include <string>
#include <vector>

#include "codedict/smalldicts.h"
#include "kernel/intf/dicts_deduct.h"

namespace qwt {

// A built-in list with fields of its own that the load sets after the rows; an error during the
// load is logged and recorded under ErrorPrefix with code 1000001.
template <class I>
class TFieldedCodeDict : public BusinessObjectOn<TBaseCodeDict, I> {
public:
    // rows is a view and its table is not copied: the table must outlive the dictionary, which a
    // constexpr array at namespace scope does. errorPrefix goes to recordException together with
    // the exception's text.
    TFieldedCodeDict(std::string caption, std::string typeId, std::span<const BuiltInRow> rows, std::string errorPrefix)
        : BusinessObjectOn<TBaseCodeDict, I>(std::move(caption), std::move(typeId)),
          rows_(rows),
          errorPrefix_(std::move(errorPrefix)) {}

protected:
    // Sets the dictionary's own fields once the rows are in.
    virtual void fillFields() {}

    // Ignores its argument and rebuilds on each call. A std::exception on the way gives -1 and
    // leaves what was added up to then.
    std::int32_t DoUpdateDict(std::int32_t) override {
        TraceScope trace(std::string(this->ClassName()) + ".DoUpdateDict");
        try {
            // A virtual call: a derived Clear, such as the donation one, empties its own fields
            // too. The this-> is needed because the base depends on I, and plain names would not
            // be looked up in it.
            this->Clear();
            this->logUpdate();
            for (const auto& row : rows_) this->addCodeName(row.code, row.name);
            this->copyNamesToAliases();
            fillFields();
            return 0;
        } catch (const std::exception& e) {
            this->recordException(errorPrefix_, e.what());
            return -1;
        }
    }

private:
    std::span<const BuiltInRow> rows_;  // static tables of deduct_filing.cpp
    std::string errorPrefix_;
};

// Has no fields beyond those of the rows, so the plain built-in template is enough.
class TFQBALXCodeDict : public TBuiltInCodeDict<IFQBALXCodeDict> {
    QWT_CLASS_NAME(TFQBALXCodeDict)
public:
    TFQBALXCodeDict();
};

class TYXLZJZECodeDict : public TFieldedCodeDict<IYXLZJZECodeDict> {
public:
    TYXLZJZECodeDict();

    // These give the position of the mode in the name list, not its code: 0, 1 and 2 after a load,
    // which here equal the codes "0", "1" and "2". Before a load the name is not found and the
    // result is negative.
    std::int32_t LZBLCode_30() override { return lzbl30(); }
    std::int32_t LZBLCode_100() override { return lzbl100(); }
    std::int32_t LZBLCode_HH() override { return lzblHH(); }
    void GetBLByDM(const std::string& code, std::string& out) override;
    void Clear() override;

    QWT_PROPERTIES(TYXLZJZECodeDict, TBusinessObject,
                   qwt::readonlyProp("LZBLCode_30", &TYXLZJZECodeDict::lzbl30),
                   qwt::readonlyProp("LZBLCode_100", &TYXLZJZECodeDict::lzbl100),
                   qwt::readonlyProp("LZBLCode_HH", &TYXLZJZECodeDict::lzblHH))

protected:
    void fillFields() override;

private:
    // The text must match the row's name in kYXLZJZE; a name changed there alone would make this
    // look-up fail.
    std::int32_t lzbl30() const { return names_.indexOf("限额扣除"); }
    std::int32_t lzbl100() const { return names_.indexOf("全额扣除"); }
    std::int32_t lzblHH() const { return names_.indexOf("混合"); }

    std::vector<std::string> ratios_;  // parallel to the rows
};

class TDYBASBLBCodeDict : public TFieldedCodeDict<IDYBASBLBCodeDict> {
public:
    TDYBASBLBCodeDict();

    void BALB_FSSGS(std::string& out) override { out = balbFssgs_; }
    void BALB_SSGS(std::string& out) override { out = balbSsgs_; }
    void BALB_JSRG(std::string& out) override { out = balbJsrg_; }
    void BALB_NDBGB(std::string& out) override { out = balbNdbgb_; }

    QWT_PROPERTIES(TDYBASBLBCodeDict, TBusinessObject,
                   qwt::readonlyProp("BALB_FSSGS", &TDYBASBLBCodeDict::balbFssgs_),
                   qwt::readonlyProp("BALB_SSGS", &TDYBASBLBCodeDict::balbSsgs_),
                   qwt::readonlyProp("BALB_JSRG", &TDYBASBLBCodeDict::balbJsrg_),
                   qwt::readonlyProp("BALB_NDBGB", &TDYBASBLBCodeDict::balbNdbgb_))

protected:
    void fillFields() override;

private:
    // Clear is not overridden in this class, so these keep their values when the rows are emptied.
    std::string balbFssgs_, balbSsgs_, balbJsrg_, balbNdbgb_;  // empty until the first load
};

class TDYBASJLBCodeDict : public TFieldedCodeDict<IDYBASJLBCodeDict> {
public:
    TDYBASJLBCodeDict();

    void FSSGS_GPQQ(std::string& out) override { out = fssgsGpqq_; }
    void FSSGS_GQJL(std::string& out) override { out = fssgsGqjl_; }
    void FSSGS_XZXGP(std::string& out) override { out = fssgsXzxgp_; }
    void SSGS_GPQQ(std::string& out) override { out = ssgsGpqq_; }
    void SSGS_GQJL(std::string& out) override { out = ssgsGqjl_; }
    void SSGS_XZXGP(std::string& out) override { out = ssgsXzxgp_; }
    void JSRG_BASE(std::string& out) override { out = jsrgBase_; }
    void NDBGB(std::string& out) override { out = ndbgb_; }

    QWT_PROPERTIES(TDYBASJLBCodeDict, TBusinessObject,
                   qwt::readonlyProp("FSSGS_GPQQ", &TDYBASJLBCodeDict::fssgsGpqq_),
                   qwt::readonlyProp("FSSGS_GQJL", &TDYBASJLBCodeDict::fssgsGqjl_),
                   qwt::readonlyProp("FSSGS_XZXGP", &TDYBASJLBCodeDict::fssgsXzxgp_),
                   qwt::readonlyProp("SSGS_GPQQ", &TDYBASJLBCodeDict::ssgsGpqq_),
                   qwt::readonlyProp("SSGS_GQJL", &TDYBASJLBCodeDict::ssgsGqjl_),
                   qwt::readonlyProp("SSGS_XZXGP", &TDYBASJLBCodeDict::ssgsXzxgp_),
                   qwt::readonlyProp("JSRG_BASE", &TDYBASJLBCodeDict::jsrgBase_),
                   qwt::readonlyProp("NDBGB", &TDYBASJLBCodeDict::ndbgb_))

protected:
    void fillFields() override;

private:
    // Empty until an update runs fillFields; a later Clear leaves them as they are, for this class
    // does not override it either.
    std::string fssgsGpqq_, fssgsGqjl_, fssgsXzxgp_, ssgsGpqq_, ssgsGqjl_, ssgsXzxgp_, jsrgBase_, ndbgb_;
};

class TDYBAJSCGCodeDict : public TFieldedCodeDict<IDYBAJSCGCodeDict> {
public:
    TDYBAJSCGCodeDict();

    // The six getters return numbers, while the rows hold the same values as text: 1 here is row
    // "1".
    std::int32_t JSZL() override { return jszl_; }
    std::int32_t JSJZZ() override { return jsjzz_; }
    std::int32_t JCDL() override { return jcdl_; }
    std::int32_t ZWPZ() override { return zwpz_; }
    std::int32_t SWYY() override { return swyy_; }
    std::int32_t QTCG() override { return qtcg_; }

    QWT_PROPERTIES(TDYBAJSCGCodeDict, TBusinessObject,
                   qwt::readonlyProp("JSZL", &TDYBAJSCGCodeDict::jszl_),
                   qwt::readonlyProp("JSJZZ", &TDYBAJSCGCodeDict::jsjzz_),
                   qwt::readonlyProp("JCDL", &TDYBAJSCGCodeDict::jcdl_),
                   qwt::readonlyProp("ZWPZ", &TDYBAJSCGCodeDict::zwpz_),
                   qwt::readonlyProp("SWYY", &TDYBAJSCGCodeDict::swyy_),
                   qwt::readonlyProp("QTCG", &TDYBAJSCGCodeDict::qtcg_))

protected:
    void fillFields() override;

private:
    std::int32_t jszl_ = 0, jsjzz_ = 0, jcdl_ = 0, zwpz_ = 0, swyy_ = 0, qtcg_ = 0;  // 0 until the first load
};

}  // namespace qwt
