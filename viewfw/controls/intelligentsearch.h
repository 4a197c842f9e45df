#pragma once
// A field that looks like an edit and lets the user pick one entry of a caller's list by typing
// part of its text or the pinyin initials of its Chinese characters. Clicking or entering the
// field opens a pop-up over it with a search edit in the field's place and the matching entries
// below; choosing one puts its text into the field and hands the caller the entry's data.
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <vector>

#include "viewfw/controls/msghint.h"
#include "viewfw/controls/kittypes.h"

class QListWidget;

namespace qwt::kit {

class TMoselEditW;
class TIntelligentSearch;

// The pinyin-initials key of a text (the comma-joined spellings of the staff register). The view
// framework installs the register's routine once; without one, entries are found by text only.
using PinyinKeySource = std::function<QString(const QString& text)>;
void SetPinyinKeySource(PinyinKeySource source);
QString PinyinKeyOf(const QString& text);

// Entries past this many that are added by text alone get no pinyin key: the keys are computed
// as entries are added, and a register of tens of thousands of names would stall the view.
inline constexpr int kPinyinKeyedLimit = 1000;

class TFrmIntelligentSearchPop : public QWidget {
    Q_OBJECT
public:
    explicit TFrmIntelligentSearchPop(TIntelligentSearch* box);

    void AddItem(const QString& text, const QVariant& data);
    void AddItemWithKey(const QString& text, const QString& key, const QVariant& data);
    void ClearItems();
    int CandidateCount() const { return static_cast<int>(candidates_.size()); }

    // The entries that pass the filter, in the order they were added.
    QStringList ResultTexts() const;
    // The texts the list shows (at most the box's ShowMaxCount).
    QStringList ListedTexts() const;
    int SelectedIndex() const;
    void SetSelectedIndex(int i);
    TMoselEditW* Edit() const { return edit_; }
    QListWidget* List() const { return list_; }

    // Opens over the box with every candidate listed.
    void Open();
    // Picks the selected entry for the box and closes.
    void ChooseSelected();
    // Another window's selection: n > 0 takes the n-th listed entry, n = 0 the entry whose text
    // is exactly text. Nothing happens when there is no such entry.
    void SelectFromOutside(int n, const QString& text);

    THintType HintType() const { return hint_.type; }
    void SetHintType(THintType t);
    QString HintText() const { return hint_.text; }
    void SetHintText(const QString& t);
    TArrowDirection FixHint() const { return hint_.fixHint; }
    void SetFixHint(TArrowDirection d) { hint_.fixHint = d; }
    TControlMsgHint* Balloon() const { return balloon_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    struct Candidate {
        QString text;
        QString key;  // empty: found by its text only
        QVariant data;
    };
    void Filter();
    void Fill();
    void Place();
    void LayoutChildren();
    void EditChanged();

    TIntelligentSearch* box_;  // the box this pop-up serves; it owns the pop-up
    TMoselEditW* edit_;        // child
    QListWidget* list_;        // child
    std::vector<Candidate> candidates_;
    std::vector<int> results_;  // indexes into candidates_
    bool showAllOnce_ = false;
    bool navigating_ = false;
    bool settingText_ = false;
    int listedWidth_ = 0;  // what the widest listed entry needs, with the list's margins
    ErrorHintState hint_;
    QPointer<TControlMsgHint> balloon_;  // owned by this pop-up while shown
};

class TIntelligentSearch : public QWidget {
    Q_OBJECT
public:
    explicit TIntelligentSearch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(120, 32); }
    ~TIntelligentSearch() override;

    QString Text() const { return text_; }
    void SetText(const QString& t);
    QString DefaultText() const { return defaultText_; }
    void SetDefaultText(const QString& t);
    TColor BorderColor() const { return borderColor_; }
    void SetBorderColor(TColor c);
    const QPixmap& BitMap() const { return bitmap_; }
    void SetBitMap(const QPixmap& p);
    const QPixmap& PrePicture() const { return prePicture_; }
    void SetPrePicture(const QPixmap& p);
    int ShowMaxCount() const { return showMaxCount_; }
    void SetShowMaxCount(int n) { showMaxCount_ = n; }
    int MarginLeft() const { return marginLeft_; }
    void SetMarginLeft(int v);
    int MarginRight() const { return marginRight_; }
    void SetMarginRight(int v);
    QString ExtraTag() const { return extraTag_; }
    void SetExtraTag(const QString& t) { extraTag_ = t; }
    THintType CustomedHintType() const;
    void SetCustomedHintType(THintType t);
    QString CustomedHintText() const;
    void SetCustomedHintText(const QString& t);
    TArrowDirection FixHint() const;
    void SetFixHint(TArrowDirection d);
    bool HandCursorLeft() const { return handLeft_; }
    bool HandCursorRight() const { return handRight_; }
    // The hand cursor over the left picture, the right picture, or both.
    void SetMarginCursor(bool left, bool right);

    void AddItem(const QString& text, const QVariant& data = {});
    void AddItemWithKey(const QString& text, const QString& key, const QVariant& data = {});
    void ClearItems();
    void DropDown();
    TFrmIntelligentSearchPop* Popup() const { return pop_; }

signals:
    // An entry was chosen; data is the entry's data object.
    void completeSelect(TIntelligentSearch* sender, const QVariant& data);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    friend class TFrmIntelligentSearchPop;
    QString text_, defaultText_, extraTag_;
    TColor borderColor_ = 0xE8E4E3;
    QPixmap bitmap_, prePicture_;
    int showMaxCount_ = 1000;
    int marginLeft_ = 4, marginRight_ = 4;
    bool handLeft_ = false, handRight_ = false;
    // Owned; a window of its own that belongs to the box's window once opened (which may delete
    // it first when it closes).
    QPointer<TFrmIntelligentSearchPop> pop_;
};

}  // namespace qwt::kit
