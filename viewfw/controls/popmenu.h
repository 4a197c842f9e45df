#pragma once
// Two owner-drawn buttons of the views. The pop-up menu button drops a plain menu of entries
// below itself (visible entries only, at most ShowMaxCount rows; disabled rows are grey and
// cannot be chosen) and reports the chosen entry. The guide button is the step button of the
// main view: a rounded face with a caption in two font sizes and a pressed state, from presets.
#include <QMetaType>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "viewfw/controls/kittypes.h"

namespace qwt::kit {

// One menu entry: the row text and the command name the view dispatches on.
struct TPopRec {
    QString Caption;
    QString Name;
    bool Visible = true;
    bool Enabled = true;
};

enum class TButtonKind : std::uint8_t { bkUsually, bkUnUsually };

class TPopControl;

// The menu window: borderless, white, a two-pixel grey frame, one row per shown entry.
class TFrmPopMenuControl : public QWidget {
    Q_OBJECT
public:
    explicit TFrmPopMenuControl(TPopControl* control);

    void AddItem(const TPopRec& entry) { entries_.push_back(entry); }
    void ClearItems();
    int GetCount() const { return static_cast<int>(entries_.size()); }
    // The entries of the current drop-down, in order.
    const std::vector<TPopRec>& Shown() const { return shown_; }
    // Builds the rows for the control and places the window below it; false when no row shows.
    bool Build();
    int HotRow() const { return hot_; }
    // Chooses a row as a click on it does.
    void ChooseRow(int row);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    int rowAt(const QPoint& pos) const;

    TPopControl* control_;  // the owner
    std::vector<TPopRec> entries_;
    std::vector<TPopRec> shown_;
    int hot_ = -1;
};

class TPopControl : public QWidget {
    Q_OBJECT
    // Read by the UI probe, which sees painted controls only through their properties.
    Q_PROPERTY(QString Text READ Text)
public:
    explicit TPopControl(QWidget* parent = nullptr);
    ~TPopControl() override;

    QString Text() const { return text_; }
    void SetText(const QString& t);
    QString DefaultText() const { return defaultText_; }
    void SetDefaultText(const QString& t);
    TButtonKind ButtonKind() const { return kind_; }
    void SetButtonKind(TButtonKind k);
    TColor BorderColor() const { return borderColor_; }
    void SetBorderColor(TColor c);
    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int h) { itemHeight_ = h; }
    int ShowMaxCount() const { return showMaxCount_; }
    void SetShowMaxCount(int n) { showMaxCount_ = n; }
    TColor FontColor() const { return fontColor_; }

    void AddItem(const TPopRec& entry) { menu_->AddItem(entry); }
    void ClearItems() { menu_->ClearItems(); }
    TFrmPopMenuControl* Menu() const { return menu_; }
    // Opens the menu, or closes it when it is open.
    void DropDownToggle();

signals:
    // The chosen entry: a copy, valid until the next drop-down.
    void popSelect(const qwt::kit::TPopRec& entry);
    // When connected, a click reports here instead of dropping the menu.
    void customClick();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    QString text_, defaultText_;
    TButtonKind kind_ = TButtonKind::bkUsually;
    TColor borderColor_ = 0xF28541;
    int itemHeight_ = 26;
    int showMaxCount_ = 1000;
    TColor fontColor_ = clWhite;
    TFrmPopMenuControl* menu_;  // owned
};

struct TGuideStyleData {
    TColor ColorNormal, ColorDown;
    bool HasBorder;
    TColor BorderColor, BorderDownColor, FontColor, FontDownColor, FontColorEx, FontDownColorEx;
    int FontSize, FontSizeEx;
    const char16_t* FontName;
};
const TGuideStyleData& GuideStyle(int index);  // 0..2

class TGuideButton : public QWidget {
    Q_OBJECT
    // Read by the UI probe, which sees painted controls only through their properties: the caption
    // and the second text painted under it.
    Q_PROPERTY(QString Text READ Text)
    Q_PROPERTY(QString TextEx READ TextEx)
public:
    explicit TGuideButton(QWidget* parent = nullptr);

    int GuideStyleIndex() const { return styleIndex_; }
    void SetGuideStyleIndex(int i);
    QString Text() const { return text_; }
    void SetText(const QString& t);
    QString TextEx() const { return textEx_; }
    void SetTextEx(const QString& t);
    bool Down() const { return down_; }
    void SetDown(bool d);
    TColor ColorNormal() const { return colorNormal_; }
    void SetColorNormal(TColor c);
    TColor ColorDown() const { return colorDown_; }
    void SetColorDown(TColor c);
    bool HasBorder() const { return hasBorder_; }
    void SetHasBorder(bool v);
    TColor BorderColor() const { return borderColor_; }
    void SetBorderColor(TColor c);
    TColor BorderDownColor() const { return borderDownColor_; }
    void SetBorderDownColor(TColor c);
    TColor FontColor() const { return fontColor_; }
    void SetFontColor(TColor c);
    TColor FontDownColor() const { return fontDownColor_; }
    void SetFontDownColor(TColor c);
    TColor FontColorEx() const { return fontColorEx_; }
    void SetFontColorEx(TColor c);
    TColor FontDownColorEx() const { return fontDownColorEx_; }
    void SetFontDownColorEx(TColor c);
    int FontSize() const { return fontSize_; }
    void SetFontSize(int s);
    int FontSizeEx() const { return fontSizeEx_; }
    void SetFontSizeEx(int s);
    QString FontName() const { return fontName_; }
    void SetFontName(const QString& n);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool v) { transparent_ = v; }

    // Face, border and the two text colours of the current state.
    struct Look {
        TColor face, border, text, textEx;
    };
    Look CurrentLook() const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    template <class T>
    void store(T& field, const T& v);

    int styleIndex_ = 0;
    QString text_, textEx_;
    bool down_ = false;
    TColor colorNormal_ = 0xF9F6F4, colorDown_ = 0x808080;
    bool hasBorder_ = false;
    TColor borderColor_ = 0xF2EFED, borderDownColor_ = 0xF2EFED;
    TColor fontColor_ = 0x333333, fontDownColor_ = 0x333333, fontColorEx_ = 0x333333, fontDownColorEx_ = 0x333333;
    int fontSize_ = 11, fontSizeEx_ = 9;
    QString fontName_;
    bool transparent_ = false;
    bool updating_ = false;
};

}  // namespace qwt::kit

Q_DECLARE_METATYPE(qwt::kit::TPopRec)
