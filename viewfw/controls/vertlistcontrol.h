#pragma once
// A drop-down box for choosing a path of up to four levels (a region, a sub-region, a place...).
// The box shows the chosen levels joined by "/". Its pop-up shows one column per level, each a
// vertical list of choices; the box holds no lists of its own and asks its owner for each
// level's choices, one per line, through the level events. A choice whose next level is empty,
// or for which no further event is set, ends the path and closes the pop-up.
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

#include "viewfw/controls/msghint.h"
#include "viewfw/controls/kittypes.h"

class QScrollBar;

namespace qwt::kit {

class TVertListControl;

// One row of a level: draws its text and a chevron; its index in the level's sorted list. A text
// too long for the row is shown whole in a balloon after the mouse rests on it half a second;
// the balloon goes a second later or when the mouse leaves.
class TMyPanel : public QWidget {
    Q_OBJECT
public:
    TMyPanel(QWidget* parent, const QString& caption, int index);
    QString Caption() const { return caption_; }
    int Index() const { return index_; }
    TColor TextColor() const { return textColor_; }
    void SetTextColor(TColor c);
    void SetFace(TColor c);
    TControlMsgHint* TextBalloon() const { return textBalloon_; }

signals:
    void clicked(TMyPanel* row);
    void hovered(TMyPanel* row);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void showTextBalloon();
    void releaseTextBalloon();

    QString caption_;
    int index_;
    class QTimer* showTimer_ = nullptr;     // owned (a child) while the mouse is over a long text
    class QTimer* releaseTimer_ = nullptr;  // owned (a child) while the balloon shows
    QPointer<TControlMsgHint> textBalloon_;  // owned by the row while shown
    TColor textColor_ = 0x000000;
    TColor face_ = 0xFFFFFF;
};

class TFrmVertListControl : public QWidget {
    Q_OBJECT
public:
    explicit TFrmVertListControl(TVertListControl* box);

    static constexpr int kLevels = 4;
    static constexpr int kVisibleRows = 6;
    static constexpr int kColumnWidth = 150;

    // Loads level k (0-based) afresh from a list text; levels below it are forgotten.
    void LoadLevel(int k, const QString& list);
    // Opens on the box's current path: every chosen level shown with its row marked.
    void ReopenPath(const QString& firstList);
    void ChooseRow(int level, int index);
    void Wheel(int level, int delta);

    QStringList Choices(int level) const { return choices_[static_cast<std::size_t>(level)]; }
    int ChosenIndex(int level) const { return chosen_[static_cast<std::size_t>(level)]; }
    bool ColumnVisible(int level) const;
    bool ScrollBarVisible(int level) const;
    int ScrollPosition(int level) const;
    const std::vector<TMyPanel*>& Rows(int level) const { return rows_[static_cast<std::size_t>(level)]; }
    int VisibleLevels() const { return visibleLevels_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    void BuildRows(int level);
    void PlaceRows(int level);
    void FitSize();
    void MarkChosen(int level, int index);
    void EndPath(int level, const QString& text);

    TVertListControl* box_;  // the box that owns this pop-up
    std::array<QWidget*, kLevels> columns_{};    // children
    std::array<QScrollBar*, kLevels> bars_{};    // children of the pop-up
    std::array<QStringList, kLevels> choices_;
    std::array<std::vector<TMyPanel*>, kLevels> rows_;  // children of the columns
    std::array<int, kLevels> chosen_{-1, -1, -1, -1};
    int visibleLevels_ = 0;
};

class TVertListControl : public QWidget, public TErrorHintOwner {
    Q_OBJECT
public:
    using BlankClick = std::function<void(QObject* sender, QString& list)>;
    using ListClick1 = std::function<void(QObject* sender, const QString& n1, QString& list)>;
    using ListClick2 = std::function<void(QObject* sender, const QString& n1, const QString& n2, QString& list)>;
    using ListClick3 =
        std::function<void(QObject* sender, const QString& n1, const QString& n2, const QString& n3, QString& list)>;
    using ListClick4 = std::function<void(QObject* sender, const QString& n1, const QString& n2, const QString& n3,
                                          const QString& n4)>;

    explicit TVertListControl(QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(120, 32); }
    ~TVertListControl() override;

    QString DefaultText() const { return defaultText_; }
    void SetDefaultText(const QString& t);
    TColor BorderColor() const { return borderColor_; }
    void SetBorderColor(TColor c) { borderColor_ = c; update(); }
    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int h) { itemHeight_ = h; }
    QString ExtraTag() const { return extraTag_; }
    void SetExtraTag(const QString& t) { extraTag_ = t; }

    void SetOnBlankClick(BlankClick f) { onBlank_ = std::move(f); }
    void SetOnListClick1(ListClick1 f) { on1_ = std::move(f); }
    void SetOnListClick2(ListClick2 f) { on2_ = std::move(f); }
    void SetOnListClick3(ListClick3 f) { on3_ = std::move(f); }
    void SetOnListClick4(ListClick4 f) { on4_ = std::move(f); }

    QString GetLevelText(int level) const { return levels_[static_cast<std::size_t>(level)]; }
    void SetLevelText(int level, const QString& t);
    // The chosen levels joined by "/".
    QString ShownText() const;
    bool IsSelectionComplete() const;
    void ClearSelection();
    void CloseUp();
    bool Dropped() const { return dropped_; }
    TFrmVertListControl* Popup() const { return pop_; }
    // The clear glyph's square, in the box's coordinates.
    QRect GlyphRect() const;
    // A click on the box at a point (what the mouse does).
    void ClickAt(const QPoint& pt);

signals:
    void pathChanged();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    friend class TFrmVertListControl;
    void PlacePopup();

    QString defaultText_, extraTag_;
    TColor borderColor_ = 0xE8E4E3;
    int itemHeight_ = 26;
    std::array<QString, 4> levels_;
    bool dropped_ = false;
    bool hover_ = false;
    BlankClick onBlank_;
    ListClick1 on1_;
    ListClick2 on2_;
    ListClick3 on3_;
    ListClick4 on4_;
    // Owned; a window of its own that belongs to the box's window once dropped down (which may
    // delete it first when it closes).
    QPointer<TFrmVertListControl> pop_;
};

}  // namespace qwt::kit
