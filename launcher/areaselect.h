#pragma once
// The region dialog of the launcher (with the hall-name dialog behind its enter button).
#include <QDialog>
#include <QPoint>
#include <string>

#include "viewfw/controls/windowdrag.h"

class QLabel;
class QLineEdit;

namespace qwt::kit {
class TIntelligentSearch;
class TPNGImageButtonEx;
}  // namespace qwt::kit

namespace qwt::launcher {

class TMosselImage;
class TMosselImageButton;

// Shows the region dialog modally for the program folder; true on OK with the chosen area and
// edition (the values given stay where they were already decided).
bool AskRegionAndEdition(const std::string& programFolder, std::string& areaCode, std::string& editionCode);
// Begins decoding the region dialog's pictures on a thread of their own (the background alone
// took some 4 ms on the first start's path); the dialog takes them from there. Only once the
// application object exists.
void PrefetchAreaArt();

// Asks for the tax hall's name before the tax-hall edition is installed. The name is not kept.
class TfrmDTMCView : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDTMCView(QWidget* parent = nullptr);
    QLineEdit* NameEdit() const { return edtName_; }
    // Accepts when the trimmed name is not empty, else says so and stays.
    void Confirm();

protected:
    // The launcher's message box.
    virtual int ShowMessage(int kind, const QString& text);
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QLineEdit* edtName_;
};

// Choice of the tax region and of the edition: borderless, 598 x 453, dragged by its top band.
class Tfrm_AreaSelect : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_AreaSelect(const std::string& programFolder, QWidget* parent = nullptr);
    ~Tfrm_AreaSelect() override;

    // What is decided already ("" / "0" when not); an undecided edition starts as "1".
    void SetChoice(const std::string& areaCode, const std::string& editionCode);
    std::string AreaCode() const { return areaCode_; }
    std::string EditionCode() const { return editionCode_; }

    // The steps of the user, for the program and its tests alike.
    void OpenAreaSearch();    // the area label or its drop arrow
    void OpenEditionPanel();  // the edition label or its drop image
    void HideEditionPanel();
    void ChooseEdition(int edition);  // 1 withholding unit, 2 tax hall
    void Enter();                     // the enter button

    kit::TIntelligentSearch* SearchBox() const { return search_; }
    QLabel* AreaLabel() const { return lblArea_; }
    QLabel* EditionLabel() const { return lblEdition_; }
    QWidget* EditionPanel() const { return pnlEdition_; }
    TMosselImage* AreaArrow() const { return imgAreaArrow_; }
    TMosselImage* EditionArrow() const { return imgEditionArrow_; }
    QLabel* Tip(int i) const { return i == 0 ? lblTip1_ : lblTip2_; }
    TMosselImageButton* EnterButton() const { return btnEnter_; }
    kit::TPNGImageButtonEx* CloseButton() const { return btnClose_; }

protected:
    // The hall-name dialog's result; the launcher's message box.
    virtual int AskHallName();
    virtual int ShowMessage(int kind, const QString& text);
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // Keys typed into the closed search box open its pop-up with them.
    bool searchBoxKey(QKeyEvent* e);
    QLabel* makeLabel(const char* name, const QString& text);
    QLabel* makeOption(const char* name, const QString& text);
    void layOut();
    std::string programFolder_;
    std::string editionCode_ = "0";
    std::string areaCode_;
    TMosselImage* imgBackground_;
    QLabel* lblTitle_;
    QLabel* lblAreaCaption_;
    QLabel* lblArea_;
    TMosselImage* imgAreaArrow_;
    QLabel* lblEditionCaption_;
    QLabel* lblEdition_;
    TMosselImage* imgEditionArrow_;
    QLabel* lblTip1_;
    QLabel* lblTip2_;
    QWidget* pnlEdition_;
    QLabel* lblOption1_;
    QLabel* lblOption2_;
    kit::TIntelligentSearch* search_;
    TMosselImageButton* btnEnter_;
    kit::TPNGImageButtonEx* btnClose_;
    kit::TWindowDrag drag_{this};
};

}  // namespace qwt::launcher
