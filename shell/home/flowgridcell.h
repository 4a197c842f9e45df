#pragma once
// The drawing control of a home-page tile and the nine tiles of the page's grid.
#include <QWidget>
#include <string>

#include "shell/home/flowcell.h"

namespace qwt::shell::home {

class TFlowGridCell : public QWidget {
    Q_OBJECT
public:
    explicit TFlowGridCell(QWidget* owner);

    IFlowCell* Cell() const { return cell_.get(); }
    // The tile's name in the host's module registration; empty for the decorative tiles.
    const std::string& Code() const { return code_; }
    void SetCode(const std::string& code) { code_ = code; }
    bool Hot() const { return hot_; }
    bool Wide() const { return wide_; }
    // Runs the click rule at a point of the tile (the tile's OnClick, else the line hit there).
    void ClickAt(const QPoint& pos);

    // Paints the tile on any painter (the widget's own paint event uses it).
    void PaintTo(QPainter& p);

protected:
    void paintEvent(QPaintEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

    // A grey line of the tile (colour #999999, no hover frame).
    ComPtr<ISubElement> AddLine(const std::string& text);

private:
    ComPtr<IFlowCell> cell_;
    std::string code_;
    bool hot_ = false;
    bool wide_ = false;
};

class TTitleCell : public TFlowGridCell {
    Q_OBJECT
public:
    explicit TTitleCell(QWidget* owner);
};

class TPlainCell : public TFlowGridCell {
    Q_OBJECT
public:
    explicit TPlainCell(QWidget* owner);
};

class TSingleSubCell : public TFlowGridCell {
    Q_OBJECT
public:
    explicit TSingleSubCell(QWidget* owner);
};

class TNaturalPersonCell : public TFlowGridCell {
    Q_OBJECT
public:
    explicit TNaturalPersonCell(QWidget* owner);
    // Index 1: payees whose identity verification failed; 2: payees not yet submitted.
    static void GetCounterText(std::int32_t index, const std::string& format, std::string& text);
    static void OnClerkCellClick(QObject* sender);
};

class TDeductionCollectionCell : public TFlowGridCell {
    Q_OBJECT
public:
    explicit TDeductionCollectionCell(QWidget* owner);
};

class TIntegratedDeclareCell : public TFlowGridCell {
    Q_OBJECT
public:
    explicit TIntegratedDeclareCell(QWidget* owner);
};

class TClassifiedDeclareCell : public TFlowGridCell {
    Q_OBJECT
public:
    explicit TClassifiedDeclareCell(QWidget* owner);
};

class TNonResidentDeclareCell : public TFlowGridCell {
    Q_OBJECT
public:
    explicit TNonResidentDeclareCell(QWidget* owner);
};

class TPayTaxCell : public TFlowGridCell {
    Q_OBJECT
public:
    explicit TPayTaxCell(QWidget* owner);
    static void OnPayTaxClick(QObject* sender);
};

// The sub-application's code ("M9").
std::string CurrentSubAppCode();
// Asks the portal to open a host function: the sub-application's code followed by funcCode;
// false when the host refused.
bool OpenHostFunction(const std::string& funcCode, std::string& params);

}  // namespace qwt::shell::home
