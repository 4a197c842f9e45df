/*
 * Holds the in-memory implementations behind the tile interfaces, plus the text splitter for
 * fitting a line into a width. A cell owns a reference to a list, and the list holds references to
 * its elements, so whoever obtains a list or an element through a getter works on the shared
 * object and not on a copy. The classes are plain storage: setters neither repaint nor call the
 * stored handlers, so a caller that changes a value must see to the redraw itself. Objects are
 * created through the three factory functions near the end.
 */
#include "shell/home/flowcell.h"

#include "kernel/rtl/text.h"

namespace qwt::shell::home {

namespace flowcell_impl {

// Strings, rectangles and handlers are returned by value, so changing a returned one has no effect
// until it is passed to the matching setter.
class TSubElement : public ComObject<ISubElement> {
public:
    bool GetVisible() override { return visible_; }
    std::uint8_t GetKind() override { return kind_; }
    std::string GetFormat() override { return format_; }
    std::string GetText() override { return text_; }
    QRect GetSpareRect() override { return spareRect_; }
    QRect GetHitRect() override { return hitRect_; }
    bool GetIconAfterText() override { return iconAfterText_; }
    std::int32_t GetSpareValue() override { return spareValue_; }
    TGetTextEvent GetOnGetText() override { return onGetText_; }
    QColor GetColor() override { return color_; }
    std::uint8_t GetFontSize() override { return fontSize_; }
    std::uint8_t GetStyle() override { return style_; }
    TDrawIconEvent GetOnDrawIcon() override { return onDrawIcon_; }
    bool GetHovered() override { return hovered_; }
    bool GetHoverLink() override { return hoverLink_; }
    TClickEvent GetOnClick() override { return onClick_; }
    void SetVisible(bool value) override { visible_ = value; }
    void SetKind(std::uint8_t value) override { kind_ = value; }
    void SetFormat(const std::string& value) override { format_ = value; }
    void SetText(const std::string& value) override { text_ = value; }
    void SetSpareRect(const QRect& value) override { spareRect_ = value; }
    void SetHitRect(const QRect& value) override { hitRect_ = value; }
    void SetIconAfterText(bool value) override { iconAfterText_ = value; }
    void SetSpareValue(std::int32_t value) override { spareValue_ = value; }
    void SetOnGetText(TGetTextEvent value) override { onGetText_ = std::move(value); }
    void SetColor(const QColor& value) override { color_ = value; }
    // Sizes under 9 are raised, not refused: 7 stores 9, 12 stores 12. The field also starts at 9,
    // so a reader never sees less.
    void SetFontSize(std::uint8_t value) override { fontSize_ = value < 9 ? 9 : value; }
    void SetStyle(std::uint8_t value) override { style_ = value; }
    void SetOnDrawIcon(TDrawIconEvent value) override { onDrawIcon_ = std::move(value); }
    void SetHovered(bool value) override { hovered_ = value; }
    void SetHoverLink(bool value) override { hoverLink_ = value; }
    void SetOnClick(TClickEvent value) override { onClick_ = std::move(value); }

private:
    bool visible_ = true;
    std::uint8_t kind_ = 0;
    std::string format_, text_;
    QRect spareRect_, hitRect_;
    bool iconAfterText_ = false;
    std::int32_t spareValue_ = 0;
    TGetTextEvent onGetText_;
    // A light grey, 194 in each channel, used until SetColor is called.
    QColor color_{0xC2, 0xC2, 0xC2};
    std::uint8_t fontSize_ = 9;
    std::uint8_t style_ = 0;
    TDrawIconEvent onDrawIcon_;
    bool hovered_ = false;
    bool hoverLink_ = true;
    TClickEvent onClick_;
};

// An ordered list whose indexes stay stable: elements can be appended or replaced, but there is no
// removal.
class TSubList : public ComObject<ISubList> {
public:
    // The signed result lets the range checks below compare it directly with a signed index, so
    // negative indexes are caught too.
    std::int32_t Count() override { return static_cast<std::int32_t>(items_.size()); }
    bool GetAlignRight() override { return alignRight_; }
    bool GetHorizontal() override { return horizontal_; }
    // Returns the index of the new element, 0 for the first. Null is not filtered out and would
    // take up a slot.
    std::int32_t Add(ISubElement* element) override {
        items_.emplace_back(element);
        return Count() - 1;
    }
    // Overwrites out in either case, so an earlier reference in it is not kept. With three
    // elements, index 2 gives the last one, while 3 and -1 give null.
    void Get(std::int32_t index, ComPtr<ISubElement>& out) override {
        out = index >= 0 && index < Count() ? items_[static_cast<std::size_t>(index)] : nullptr;
    }
    void SetAlignRight(bool value) override { alignRight_ = value; }
    void SetHorizontal(bool value) override { horizontal_ = value; }
    // Replaces an existing slot only. An index equal to Count() is ignored and does not append;
    // Add is the way to grow the list.
    void Put(std::int32_t index, ISubElement* element) override {
        if (index >= 0 && index < Count()) items_[static_cast<std::size_t>(index)] = element;
    }

private:
    std::vector<ComPtr<ISubElement>> items_;
    bool alignRight_ = false;
    bool horizontal_ = false;
};

// The tile itself, keeping its title and picture name next to the shared list of lines.
class TFlowCell : public ComObject<IFlowCell> {
public:
    // Starts with an empty list, so lines can be added through GetSubList without setting one
    // first.
    TFlowCell() : subList_(NewSubList()) {}
    std::string GetImageName() override { return imageName_; }
    std::string GetCaption() override { return caption_; }
    void GetSubList(ComPtr<ISubList>& out) override { out = subList_; }
    std::int32_t GetSpare1() override { return spare1_; }
    std::int32_t GetSpare2() override { return spare2_; }
    TDrawImageEvent GetOnDrawImage() override { return onDrawImage_; }
    bool GetAutoRefresh() override { return autoRefresh_; }
    TClickEvent GetOnClick() override { return onClick_; }
    bool GetHandCursor() override { return handCursor_; }
    bool GetBordered() override { return bordered_; }
    void SetImageName(const std::string& value) override { imageName_ = value; }
    void SetCaption(const std::string& value) override { caption_ = value; }
    // Drops the cell's reference to the former list. Null is accepted, and GetSubList then hands
    // out null until another list is set.
    void SetSubList(ISubList* value) override { subList_ = value; }
    void SetSpare1(std::int32_t value) override { spare1_ = value; }
    void SetSpare2(std::int32_t value) override { spare2_ = value; }
    void SetOnDrawImage(TDrawImageEvent value) override { onDrawImage_ = std::move(value); }
    void SetAutoRefresh(bool value) override { autoRefresh_ = value; }
    void SetOnClick(TClickEvent value) override { onClick_ = std::move(value); }
    void SetHandCursor(bool value) override { handCursor_ = value; }
    void SetBordered(bool value) override { bordered_ = value; }

private:
    std::string imageName_, caption_;
    ComPtr<ISubList> subList_;
    std::int32_t spare1_ = 0, spare2_ = 0;
    TDrawImageEvent onDrawImage_;
    bool autoRefresh_ = true;
    TClickEvent onClick_;
    bool handCursor_ = true;
    bool bordered_ = true;
};

}  // namespace flowcell_impl

// Each call makes a new, independent object with the defaults given at the fields above.
ComPtr<ISubElement> NewSubElement() { return makeCom<flowcell_impl::TSubElement>(); }
ComPtr<ISubList> NewSubList() { return makeCom<flowcell_impl::TSubList>(); }
ComPtr<IFlowCell> NewFlowCell() { return makeCom<flowcell_impl::TFlowCell>(); }

// Grows the piece one character at a time and measures the whole prefix each time, not the sum of
// single widths. With 12 per character and maxWidth 50, "abcdef" gives "abcd" (48) because five
// would need 60, and rest becomes "ef".
std::string SplitLine(const std::string& text, int maxWidth, const std::function<int(const std::string&)>& width,
                      std::string& rest) {
    // Counted in characters, not bytes, so that a multi-byte character is not cut in two.
    const std::size_t count = u8Length(text);
    std::size_t taken = 0;
    while (taken < count && width(u8Substr(text, 0, taken + 1)) <= maxWidth) ++taken;
    // Written before the leading piece is cut from text, so rest must not be the same string as
    // text.
    rest = u8Substr(text, taken);
    // An empty piece with a non-empty rest means no progress was made; a caller that loops until
    // rest is empty has to stop or force a character there.
    return u8Substr(text, 0, taken);
}

}  // namespace qwt::shell::home
