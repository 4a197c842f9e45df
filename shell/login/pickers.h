#pragma once
// The small windows the company manager calls back: the company picker of a taxpayer number
// with several companies, the department picker and the operator-data dialog. Each is made once
// and shown again on every call with what its controls still hold.
#include <QLabel>
#include <map>
#include <vector>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/company.h"
#include "viewfw/customdlgnew.h"

namespace qwt::kit {
class TQWTEdit;
class TQWTSpeedButton;
}  // namespace qwt::kit

namespace qwt::grid {
class TVSTTree;
}  // namespace qwt::grid

namespace qwt::shell::login {

// The tax-authority codes that candidates without an authority name need, in candidate order,
// each once (the authority code, then the section code). Empty codes are left out.
std::vector<std::string> MissingOfficeCodes(IKjywrInfos* candidates);
// Fills the empty authority and section names of the candidates from the code-name service of
// the cloud channel, asked in batches of 100 codes. A failed batch is logged and its names stay
// empty; other errors are raised after the progress view is closed.
void FillTaxOfficeNames(IKjywrInfos* candidates, IProgressView* progress);
// A leading "澜岳署" taken off, as the picker's grid shows authority names.
std::string WithoutBureauPrefix(const std::string& name);

class TfrmSelectQYXX : public viewfw::Tfrm_CustomDlgNew {
    Q_OBJECT
public:
    explicit TfrmSelectQYXX(QWidget* owner = nullptr);

    void Pick(IKjywrInfos* candidates, ComPtr<IKjywrInfo>& company);
    void DoSearch();
    void btnSearchClick() { DoSearch(); }
    void btnReSetClick();
    void btnSaveClick();
    void sbtn_CloseClick() override;

    // The company of a display row; none outside the rows.
    ComPtr<IKjywrInfo> ShownAt(int row) const;
    int ShownCount() const;
    // The row whose radio button is selected, -1 when none.
    int RadioRow() const { return radioRow_; }
    void SetRadioRow(int row);

    QLabel* lblHint = nullptr;
    kit::TQWTEdit* edtZgksfj = nullptr;
    kit::TQWTEdit* edtKqsssxbyglbh = nullptr;
    kit::TQWTSpeedButton* btnSearch = nullptr;
    kit::TQWTSpeedButton* btnReSet = nullptr;
    kit::TQWTSpeedButton* btnSave = nullptr;
    grid::TVSTTree* vstQYXX = nullptr;

protected:
    void FormShow() override;
    void FormClose() override;

private:
    std::string CellText(IKjywrInfo* company, int column) const;

    ComPtr<IKjywrInfos> candidates_;
    ComPtr<IKjywrInfos> shown_;
    ComPtr<IKjywrInfo> ticked_;
    ComPtr<IKjywrInfo> result_;
    int radioRow_ = -1;
};

class Tfrm_SelectBM : public viewfw::Tfrm_CustomDlgNew {
    Q_OBJECT
public:
    explicit Tfrm_SelectBM(QWidget* owner = nullptr);

    void Select(IKjywrInfos* departments, ComPtr<IKjywrInfo>& department);
    void VSTMainClick();
    void sbtn_CloseClick() override;

    grid::TVSTTree* VSTMain = nullptr;

protected:
    void FormShow() override;

private:
    ComPtr<IKjywrInfos> departments_;
    ComPtr<IKjywrInfo> result_;
};

class Tfrm_CZYDataCollect : public viewfw::Tfrm_CustomDlgNew {
    Q_OBJECT
public:
    explicit Tfrm_CZYDataCollect(QWidget* owner = nullptr);

    bool Collect();
    void btnSave1Click();

    kit::TQWTEdit* edt_XM = nullptr;
    kit::TQWTEdit* edt_SJ = nullptr;
    kit::TQWTEdit* edt_GDDH = nullptr;
    kit::TQWTEdit* edt_LXDZ = nullptr;
    kit::TQWTSpeedButton* btnSave1 = nullptr;

protected:
    void FormShow() override;

private:
    bool CheckInput();
    void FocusField(const std::string& field);
};

}  // namespace qwt::shell::login
