#pragma once
// The read-only dialogs that explain one payee's calculation of the month for one income item:
// identity, income, deductions and the tax rows. One class per kind of item; they share one way
// of working (the item's values, the payee's detail records through the query manager, sections
// of captioned read-only fields, and grids for the wage and the continuous-labour items).
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/ykyj.h"
#include "kernel/intf/ykyjcalc.h"
#include "kernel/rtl/currency.h"
#include "viewfw/baseforms.h"

class QGridLayout;
class QScrollArea;
class QVBoxLayout;

namespace qwt::grid {
class TVSTTree;
}
namespace qwt::kit {
class TQWTEdit;
class TQWTSpeedButton;
}  // namespace qwt::kit

namespace qwt::wagetax::views {

class TCalcItemDetailDlg : public viewfw::Tfrm_CustomedDlg {
    Q_OBJECT
public:
    TCalcItemDetailDlg(const char* className, const char* title, QWidget* parent = nullptr);

    void SetItem(IYKYJCalcItem* item) { item_ = item; }
    // The payee's detail records of the month (all but the equity and continuous-labour dialogs).
    virtual void DoLoadData();

    // The text beside a caption ("" when the dialog has no such row), and whether it shows.
    QString ValueOf(const QString& caption) const;
    bool RowShown(const QString& caption) const;
    const std::string& DialogClass() const { return className_; }
    // The scrolling dialogs' wheel rule: a turn anywhere over the dialog moves the sections by the
    // wheel delta divided by 10 (12 pixels a notch), over the grids too. Nothing without scrolling.
    void FormMouseWheel(int wheelDelta);
    QScrollArea* ScrollPanel() const { return scroll_; }

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    virtual void InitUIData();
    // Fills the identity rows; false when neither the item nor the register gives a payee.
    bool InitPayee();
    void AddIdentitySection();
    void AddTaxSection(bool cumulative);
    void FillTaxRows();
    QGridLayout* AddSection(const char* title);
    kit::TQWTEdit* AddRow(QGridLayout* section, const char* caption, const char* unit = nullptr);
    void SetValue(const char* caption, const std::string& text);
    void SetAmount(const char* caption, Currency value);
    // Logs the failure and tells the user: the dialog was opened by a double click.
    void ReportFailure(const char* operation, const std::exception& e) const;

    Currency ItemValue(const std::string& key) const;
    // The last detail record's amount (0 without one); the whole number of an integer key.
    Currency DetailValue(const std::string& key) const;
    std::int64_t DetailInt(const std::string& key) const;
    // A detail member as an amount: numbers and decimal texts; 0 for anything else.
    static Currency JsonAmount(const nlohmann::json& value);

    std::string className_;
    ComPtr<IYKYJCalcItem> item_;
    ComPtr<IQWT_YKYJ_QueryManager> query_;
    nlohmann::json records_ = nlohmann::json::array();
    QVBoxLayout* body_ = nullptr;
    QGridLayout* taxSection_ = nullptr;
    int sectionColumns_ = 3;  // captioned fields per line
    QScrollArea* scroll_ = nullptr;  // the scrolling panel of the sections, when there is one; a child
};

// The dialogs whose sections are captioned fields only.
class TCalcItemSingleDlg : public TCalcItemDetailDlg {
    Q_OBJECT
public:
    // Where a row's value comes from: the calculation item, the last detail record, a fixed text.
    enum class Source { Item, Detail, Fixed, Computed };
    struct Row {
        const char* caption;
        Source source;
        const char* key;  // property, detail key or the fixed text; unused for computed rows
        const char* unit = nullptr;
    };
    struct Section {
        const char* title;
        std::vector<Row> rows;
    };
    TCalcItemSingleDlg(const char* className, const char* title, std::vector<Section> sections,
                       QWidget* parent = nullptr);

protected:
    void InitUIData() override;
    // Fills the computed rows once the others are filled.
    virtual void FillComputed() {}

    std::vector<Section> sections_;
};

class Tfrm_CalcItem_LWBCMX : public TCalcItemSingleDlg {
    Q_OBJECT
public:
    explicit Tfrm_CalcItem_LWBCMX(QWidget* parent = nullptr);
};
class Tfrm_CalcItem_QTMX : public TCalcItemSingleDlg {
    Q_OBJECT
public:
    explicit Tfrm_CalcItem_QTMX(QWidget* parent = nullptr);

protected:
    void FormShow() override;
};
class Tfrm_CalcItem_QNJ : public TCalcItemSingleDlg {
    Q_OBJECT
public:
    explicit Tfrm_CalcItem_QNJ(QWidget* parent = nullptr);
};
class Tfrm_CalcItem_NJLQMX : public TCalcItemSingleDlg {
    Q_OBJECT
public:
    explicit Tfrm_CalcItem_NJLQMX(QWidget* parent = nullptr);
};
class Tfrm_CalcItem_JCHTMX : public TCalcItemSingleDlg {
    Q_OBJECT
public:
    explicit Tfrm_CalcItem_JCHTMX(QWidget* parent = nullptr);
};
class Tfrm_CalcItem_YQFZRSR : public TCalcItemSingleDlg {
    Q_OBJECT
public:
    explicit Tfrm_CalcItem_YQFZRSR(QWidget* parent = nullptr);
};
class Tfrm_CalcItem_GQJL : public TCalcItemSingleDlg {
    Q_OBJECT
public:
    explicit Tfrm_CalcItem_GQJL(QWidget* parent = nullptr);
};
class Tfrm_CalcItem_TQTXMX : public TCalcItemSingleDlg {
    Q_OBJECT
public:
    explicit Tfrm_CalcItem_TQTXMX(QWidget* parent = nullptr);

protected:
    void FillComputed() override;
};
class Tfrm_CalcItem_NTBCMX : public TCalcItemSingleDlg {
    Q_OBJECT
public:
    explicit Tfrm_CalcItem_NTBCMX(QWidget* parent = nullptr);
    void btnJSSMClick();

    kit::TQWTSpeedButton* btnJSSM = nullptr;

protected:
    void FillComputed() override;
};

// One wage detail record as the wage dialog's grids show it.
struct TShowRecord {
    std::string SDXM;
    Currency SRE, LJSRE, MSSD, LSMSSR, JBYLAOBXF, JBYLBXF, SYBXF, ZFGJJ, BQZXKCHJ, ZNJYZCLJ, DBYL, ZFDKLXZCLJ,
        ZFZJZCLJ, JXJYZCLJ, SYLRZCLJ, BQZXFJKCHJLJ, NJ, SYJKBX, SYYLBX, QT, BQQTKCHJ, ZYKCDJZE;
};

// A detail grid: one row per record, its cells from a text function.
struct TDetailGrid {
    grid::TVSTTree* tree = nullptr;
    QWidget* section = nullptr;
    std::function<QString(int row, int column)> text;
};

class Tfrm_CalcItem_GZXJMX : public TCalcItemDetailDlg {
    Q_OBJECT
public:
    explicit Tfrm_CalcItem_GZXJMX(QWidget* parent = nullptr);
    void DoLoadData() override;

    const std::vector<TShowRecord>& Records() const { return rows_; }
    // The grids, in order: income, special deductions, special additional deductions, others.
    std::vector<TDetailGrid> Grids;
    // A grid cell's text as shown.
    QString CellText(int gridIndex, int row, int column) const;

protected:
    void InitUIData() override;

private:
    std::vector<TShowRecord> rows_;
};

class Tfrm_CalcItem_AccumulateLWBC : public TCalcItemDetailDlg {
    Q_OBJECT
public:
    explicit Tfrm_CalcItem_AccumulateLWBC(QWidget* parent = nullptr);
    void DoLoadData() override;

    std::vector<TDetailGrid> Grids;
    QString CellText(int gridIndex, int row, int column) const;

protected:
    void InitUIData() override;

private:
    // The month's row of the labour detail table; empty when there is not exactly one.
    std::vector<std::pair<std::string, Currency>> monthRow_;
    Currency MonthValue(const std::string& key) const;
    bool loaded_ = false;
};

// Opens the detail dialog of an item code (and labour kind) for a calculation item; nothing for
// a code without one. 0 when shown, -1 when it failed.
int OpenCalcItemDetail(IYKYJCalcItem* item, const std::string& code, const std::string& labourKind);

// The dialog of a code (none for a code without one) with its item set and its detail records
// loaded, and the opener's trace name.
TCalcItemDetailDlg* NewCalcItemDetail(IYKYJCalcItem* item, const std::string& code, const std::string& labourKind,
                                      std::string& openerName);

}  // namespace qwt::wagetax::views
