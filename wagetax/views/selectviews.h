#pragma once
// The two choice views of the month's first and third steps: the fourteen comprehensive-income
// items with their persons, income and fill state (open an item's fill view, or clear its data),
// and the four attached schedules (open a schedule). Both live in the main view's content panel.
#include <QLabel>
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/ykyj.h"
#include "kernel/rtl/currency.h"
#include "viewfw/baseforms.h"

class QMouseEvent;

namespace qwt {
struct IQWT_ZXFJKC_CategoryManager;
}
namespace qwt::grid {
class TVSTTree;
}

namespace qwt::wagetax::views {

// The special-additional-deduction service of the host; none (and the failure logged) when the
// host offers none.
ComPtr<IQWT_ZXFJKC_CategoryManager> QWT_ZXFJKC_CategoryManager();

// What the main view asks of a living choice view after the month's data changed.
class TChoiceView : public viewfw::Tfrm_CustomedViewer {
    Q_OBJECT
public:
    explicit TChoiceView(QWidget* parent, const char* title);
    virtual void InitNodeItems() = 0;
    void RefreshUI();

    std::int32_t Owner = 0;             // the host argument, passed on to the runner
    QLabel* lbl_NY = nullptr;           // the month, child of the view
    QLabel* lbl_Title = nullptr;
    grid::TVSTTree* VSTMain = nullptr;

protected:
    void FormShow() override;
    void FormClose(win::CloseAction& action) override;
    virtual int RowCount() const = 0;
    virtual void ClearRows() = 0;
    virtual void CellText(int row, int column, QString& text) const = 0;
    virtual void MouseUp(int row, int column, const QPoint& pos) = 0;
    virtual QColor StateColor(const std::string& state) const = 0;
    virtual std::string StateOf(int row) const = 0;
    // The main view's window: the parent of the panel this view fills.
    win::WinHandle MainViewHandle() const;
    std::string SDYF;
};

// One row of the income-item view.
struct TSDXMShowItem {
    std::string ItemCode;
    std::string Name;
    std::int32_t Persons = 0;
    Currency Amount;
    std::string State;
    std::string FuncCode;
    ComPtr<IQWT_YKYJ_TaxItemManager> Manager;
};

class Tfrm_SelectSDXM : public TChoiceView {
    Q_OBJECT
public:
    explicit Tfrm_SelectSDXM(QWidget* parent);
    ~Tfrm_SelectSDXM() override;
    void InitNodeItems() override;
    bool UpdateCurrentModule() override;
    const std::vector<TSDXMShowItem>& Items() const { return items_; }
    // The word of the operation cell hit at x (viewport coordinates): "填写", "清除数据" or empty.
    std::string GetClickCzText(int row, int x) const;

protected:
    int RowCount() const override { return static_cast<int>(items_.size()); }
    void ClearRows() override { items_.clear(); }
    void CellText(int row, int column, QString& text) const override;
    void MouseUp(int row, int column, const QPoint& pos) override;
    QColor StateColor(const std::string& state) const override;
    std::string StateOf(int row) const override { return items_[row].State; }

private:
    void OpenSDXMItem(const TSDXMShowItem& item);
    void ClearData(const TSDXMShowItem& item);
    std::vector<TSDXMShowItem> items_;
};

// One row of the schedule view.
struct TFuBShowItem {
    std::string Code;
    std::string Name;
    std::int32_t Persons = 0;
    Currency Amount;
    std::string State;
};

class Tfrm_SelectFuB : public TChoiceView {
    Q_OBJECT
public:
    Tfrm_SelectFuB(QWidget* parent, std::string params);
    ~Tfrm_SelectFuB() override;
    void InitNodeItems() override;
    const std::vector<TFuBShowItem>& Items() const { return items_; }
    std::string Params;

protected:
    int RowCount() const override { return static_cast<int>(items_.size()); }
    void ClearRows() override { items_.clear(); }
    void CellText(int row, int column, QString& text) const override;
    void MouseUp(int row, int column, const QPoint& pos) override;
    QColor StateColor(const std::string& state) const override;
    std::string StateOf(int row) const override { return items_[row].State; }

private:
    std::vector<TFuBShowItem> items_;
};

}  // namespace qwt::wagetax::views
