#pragma once
// The drop-down list of the view forms: tall owner-drawn items, a flat frame and a drawn arrow,
// a list that can widen to its longest item, a plain-text tip with the full (and a related)
// text of a selected item wider than the box, Enter moving on like Tab, the input-error balloon,
// and a mouse wheel that scrolls the form instead of changing the choice.
// TQWTComboBoxEx grows it with colour sets per state, faded side lines and a separate button.
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <cstdint>

#include "viewfw/controls/kittypes.h"
#include "viewfw/controls/msghint.h"
#include "viewfw/controls/qwtedit.h"

namespace qwt::kit {

enum class TComboBoxStyle : std::uint8_t { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

// The system's horizontal-scroll thumb and arrow widths, as the kit measures with them.
inline constexpr int kScrollThumbWidth = 17;

// The tip text of an item: with related texts, item and related text each in brackets behind
// their header words; an index past the related texts gives `missing`.
QString ComboHintText(const QString& item, int index, const QStringList& related, bool showRelated,
                      const QString& itemsHeader, const QString& relatedHeader, const QString& missing);
// Each channel round(fore * a + back * (1 - a)) with a = alpha / 255.
TColor BlendColors(TColor fore, TColor back, int alpha);

class TQWTComboBox : public QComboBox, public TErrorHintOwner {
    Q_OBJECT
public:
    explicit TQWTComboBox(QWidget* parent = nullptr);
    ~TQWTComboBox() override;

    TComboBoxStyle Style() const { return style_; }
    void SetStyle(TComboBoxStyle s);
    bool TabOnEnter() const { return tabOnEnter_; }
    void SetTabOnEnter(bool v) { tabOnEnter_ = v; }
    bool ActiveHintWhenHidden() const { return activeHintWhenHidden_; }
    void SetActiveHintWhenHidden(bool v) { activeHintWhenHidden_ = v; }
    TColor HintBackGroundColor() const { return hintBackGroundColor_; }
    void SetHintBackGroundColor(TColor c) { hintBackGroundColor_ = c; }
    bool AutoCalDropArrayWidth() const { return autoCalDropArrayWidth_; }
    void SetAutoCalDropArrayWidth(bool v);
    const QStringList& RelateItems() const { return relateItems_; }
    void SetRelateItems(const QStringList& l) { relateItems_ = l; }
    bool ShowRelateItems() const { return showRelateItems_; }
    void SetShowRelateItems(bool v) { showRelateItems_ = v; }
    QString ItemsHeaderWord() const { return itemsHeaderWord_; }
    void SetItemsHeaderWord(const QString& w) { itemsHeaderWord_ = w; }
    QString RelateItemsHeaderWord() const { return relateItemsHeaderWord_; }
    void SetRelateItemsHeaderWord(const QString& w) { relateItemsHeaderWord_ = w; }
    int DropDownCount() const { return maxVisibleItems(); }
    void SetDropDownCount(int n) { setMaxVisibleItems(n); }
    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int h);
    QString ExtraTag() const { return extraTag_; }
    void SetExtraTag(const QString& t) { extraTag_ = t; }

    bool Hot() const { return hot_; }
    bool DroppedDown() const { return dropped_; }
    // The width the list opens with (0: the box's own).
    int DroppedWidth() const { return droppedWidth_; }
    // The tip text of an item, as the open list would show it.
    QString HintTextOf(int index) const;
    // The plain-text tip window (created with the box).
    QLabel* HintWindow() const { return tip_; }

    void showPopup() override;
    void hidePopup() override;

    // Paints one list item; the delegate of the list calls it.
    virtual void DrawItem(QPainter& p, const QRect& r, int index, bool selected);

signals:
    void mouseMoveIn();
    void mouseMoveOut();

protected:
    void paintEvent(QPaintEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

    // Places the edit part of the editable styles.
    virtual void PlaceEdit();
    // The list width for the longest item's text; the Ex box measures it its own way.
    virtual int DropWidthFor(const QString& longest) const;
    // Applies the automatic width when it is on and no tip replaces it.
    void ApplyDropWidth();
    void ShowBalloon(TArrowDirection direction, std::uint16_t offsets);
    void ReleaseBalloon();
    void HideTip();
    void ItemHighlighted(int index);
    void SetHot(bool h);
    const ErrorHintState& Hint() const { return hint_; }
    int VisibleTextWidth() const { return width() - kScrollThumbWidth; }

private:
    TComboBoxStyle style_ = TComboBoxStyle::csOwnerDrawFixed;
    bool tabOnEnter_ = true;
    bool activeHintWhenHidden_ = false;
    TColor hintBackGroundColor_ = 0xE1FFFF;
    bool autoCalDropArrayWidth_ = false;
    QStringList relateItems_;
    bool showRelateItems_ = false;
    QString itemsHeaderWord_, relateItemsHeaderWord_;
    int itemHeight_ = 26;
    QString extraTag_;
    bool hot_ = false;
    bool dropped_ = false;
    int droppedWidth_ = 0;
    QLabel* tip_;  // top-level tip window, deleted with the box
};

class TQWTComboBoxEx : public TQWTComboBox {
    Q_OBJECT
public:
    explicit TQWTComboBoxEx(QWidget* parent = nullptr);

    TColor SelectBorderColor() const { return selectBorder_; }
    void SetSelectBorderColor(TColor c);
    TColor SelectButtonColor() const { return selectButton_; }
    void SetSelectButtonColor(TColor c);
    TColor UnSelectBorderColor() const { return unselectBorder_; }
    void SetUnSelectBorderColor(TColor c);
    TColor UnSelectButtonColor() const { return unselectButton_; }
    void SetUnSelectButtonColor(TColor c);
    TColor FocusBorderColor() const { return focusBorder_; }
    void SetFocusBorderColor(TColor c);
    TColor FocusButtonColor() const { return focusButton_; }
    void SetFocusButtonColor(TColor c);
    TColor DisableColor() const { return disable_; }
    void SetDisableColor(TColor c);
    TColor DisableBackGroundColor() const { return disableBack_; }
    void SetDisableBackGroundColor(TColor c);
    TColor OutBackGroudColor() const { return outBack_; }
    void SetOutBackGroudColor(TColor c);
    TColor SelectItemTextColor() const { return selItemText_; }
    void SetSelectItemTextColor(TColor c) { selItemText_ = c; }
    TColor SelectItemBackColor() const { return selItemBack_; }
    void SetSelectItemBackColor(TColor c) { selItemBack_ = c; }
    TColor Color() const { return color_; }
    void SetColor(TColor c);
    bool TransparentButton() const { return transparentButton_; }
    void SetTransparentButton(bool v);
    bool DrawButtonBorder() const { return drawButtonBorder_; }
    void SetDrawButtonBorder(bool v);
    TSideLines SideLines() const { return sideLines_; }
    void SetSideLines(TSideLines s);
    int SideWidth() const { return sideWidth_; }
    void SetSideWidth(int w);
    bool SideFocus() const { return sideFocus_; }
    void SetSideFocus(bool v);
    int SideLightStep() const { return sideLightStep_; }
    void SetSideLightStep(int v);
    int SideBlendStep() const { return sideBlendStep_; }
    void SetSideBlendStep(int v);
    TColor SideBlendColor() const { return sideBlendColor_; }
    void SetSideBlendColor(TColor c);
    int TextLeftSpace() const { return textLeft_; }
    void SetTextLeftSpace(int v);
    int TextRightSpace() const { return textRight_; }
    void SetTextRightSpace(int v);
    int TextTopOffset() const { return textTop_; }
    void SetTextTopOffset(int v);

    // The border and button colours of the current state.
    std::pair<TColor, TColor> StateColors() const;
    // The colours of the side lines from the innermost outward.
    std::vector<TColor> SideLineColors() const;

    void DrawItem(QPainter& p, const QRect& r, int index, bool selected) override;

protected:
    void paintEvent(QPaintEvent* e) override;
    int DropWidthFor(const QString& longest) const override;
    void PlaceEdit() override;

private:
    template <class T>
    void store(T& field, T v);

    TColor selectBorder_ = 0x800000, selectButton_ = 0xC78D8D;
    TColor unselectBorder_ = 0x800000, unselectButton_ = 0xDEBCBC;
    TColor focusBorder_ = 0x800000, focusButton_ = 0xDEBCBC;
    TColor disable_ = 0x808080, disableBack_ = clWindow, outBack_ = cl3DLight;
    TColor selItemText_ = clWhite, selItemBack_ = static_cast<TColor>(0xFF00000Du);
    TColor color_ = clWindow;
    bool transparentButton_ = false, drawButtonBorder_ = true;
    TSideLines sideLines_ = AllSideLines;
    int sideWidth_ = 1;
    bool sideFocus_ = false;
    int sideLightStep_ = 0, sideBlendStep_ = 0;
    TColor sideBlendColor_ = clWhite;
    int textLeft_ = 4, textRight_ = 20, textTop_ = 0;
};

}  // namespace qwt::kit
