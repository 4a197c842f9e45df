/*
 * Declares the contract between the code that fills a tile and the code that draws it and reacts
 * to clicks. A tile is built from the factories: make a cell, get its list, add elements, then set
 * texts and handlers on them. Behaviour is attached as std::function values for drawing, text and
 * clicks, which the objects merely carry for others to call. Results that are objects come back
 * through ComPtr out parameters, the rest by value.
 */
#pragma once
// The data of a home-page tile: the tile (IFlowCell) with its picture, title and lines, the list
// of lines (ISubList) and one line (ISubElement). Reference-counted, so that the drawing control,
// the page's refresh list and the handlers share them.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QColor>
#include <QRect>

#include "kernel/com/com.h"

// Used only through pointers in the handler types, so a declaration is enough and the full Qt
// headers stay out of files that include this one.
class QPainter;
class QObject;

namespace qwt::shell::home {

struct ISubElement;

using TDrawImageEvent = std::function<void(QPainter* canvas, const std::string& imageName, QRect& box)>;
using TDrawIconEvent = std::function<void(QPainter* canvas, std::uint8_t kind, const QRect& box)>;
using TGetTextEvent = std::function<void(std::int32_t index, const std::string& format, std::string& text)>;
using TClickEvent = std::function<void(QObject* sender)>;

// One line of a tile. The virtual base means an IInterface pointer cannot be turned into this type
// with static_cast.
struct ISubElement : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{342B9D27-B829-45A5-B265-8EDB606DC3DC}");
    virtual bool GetVisible() = 0;
    virtual std::uint8_t GetKind() = 0;
    virtual std::string GetFormat() = 0;
    virtual std::string GetText() = 0;
    virtual QRect GetSpareRect() = 0;
    virtual QRect GetHitRect() = 0;
    virtual bool GetIconAfterText() = 0;
    virtual std::int32_t GetSpareValue() = 0;
    // An unassigned handler comes back as an empty std::function; test it before the call, since
    // calling an empty one throws std::bad_function_call. The same holds for the other handler
    // getters.
    virtual TGetTextEvent GetOnGetText() = 0;
    virtual QColor GetColor() = 0;
    virtual std::uint8_t GetFontSize() = 0;
    virtual std::uint8_t GetStyle() = 0;
    virtual TDrawIconEvent GetOnDrawIcon() = 0;
    virtual bool GetHovered() = 0;
    virtual bool GetHoverLink() = 0;
    virtual TClickEvent GetOnClick() = 0;
    virtual void SetVisible(bool value) = 0;
    virtual void SetKind(std::uint8_t value) = 0;
    virtual void SetFormat(const std::string& value) = 0;
    virtual void SetText(const std::string& value) = 0;
    virtual void SetSpareRect(const QRect& value) = 0;
    virtual void SetHitRect(const QRect& value) = 0;
    virtual void SetIconAfterText(bool value) = 0;
    virtual void SetSpareValue(std::int32_t value) = 0;
    virtual void SetOnGetText(TGetTextEvent value) = 0;
    virtual void SetColor(const QColor& value) = 0;
    virtual void SetFontSize(std::uint8_t value) = 0;  // below 9 stores 9
    virtual void SetStyle(std::uint8_t value) = 0;     // 1 underline, 2 bold, other plain
    virtual void SetOnDrawIcon(TDrawIconEvent value) = 0;
    virtual void SetHovered(bool value) = 0;
    virtual void SetHoverLink(bool value) = 0;
    virtual void SetOnClick(TClickEvent value) = 0;

protected:
    // Protected and not virtual, so that code holding an interface pointer cannot delete the
    // object; its life ends through the reference count.
    ~ISubElement() = default;
};

// The lines of one tile in the order they were added.
struct ISubList : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{9B1D6C40-2E8A-4F51-A3C7-5D0E8F6B2A91}");
    virtual std::int32_t Count() = 0;
    virtual bool GetAlignRight() = 0;
    virtual bool GetHorizontal() = 0;
    // Answers the index of the added element, which Get and Put accept afterwards.
    virtual std::int32_t Add(ISubElement* element) = 0;
    virtual void Get(std::int32_t index, ComPtr<ISubElement>& out) = 0;  // none out of range
    virtual void SetAlignRight(bool value) = 0;
    virtual void SetHorizontal(bool value) = 0;
    // Replaces the element at an existing index; outside the range nothing happens.
    virtual void Put(std::int32_t index, ISubElement* element) = 0;

protected:
    ~ISubList() = default;
};

// The tile. Its list can be swapped as a whole or changed in place through the reference
// GetSubList gives.
struct IFlowCell : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{1E81E44A-F6E0-447D-BA26-6D001934E62F}");
    virtual std::string GetImageName() = 0;
    virtual std::string GetCaption() = 0;
    // Gives the cell's own list, so lines added to it belong to the tile at once. It is null after
    // SetSubList was given null.
    virtual void GetSubList(ComPtr<ISubList>& out) = 0;
    virtual std::int32_t GetSpare1() = 0;
    virtual std::int32_t GetSpare2() = 0;
    virtual TDrawImageEvent GetOnDrawImage() = 0;
    virtual bool GetAutoRefresh() = 0;
    virtual TClickEvent GetOnClick() = 0;
    virtual bool GetHandCursor() = 0;
    virtual bool GetBordered() = 0;
    virtual void SetImageName(const std::string& value) = 0;
    virtual void SetCaption(const std::string& value) = 0;
    virtual void SetSubList(ISubList* value) = 0;
    virtual void SetSpare1(std::int32_t value) = 0;
    virtual void SetSpare2(std::int32_t value) = 0;
    virtual void SetOnDrawImage(TDrawImageEvent value) = 0;
    virtual void SetAutoRefresh(bool value) = 0;
    virtual void SetOnClick(TClickEvent value) = 0;
    virtual void SetHandCursor(bool value) = 0;
    virtual void SetBordered(bool value) = 0;

protected:
    ~IFlowCell() = default;
};

// A new element is visible, has font size 9 and has its hover link flag on.
ComPtr<ISubElement> NewSubElement();
ComPtr<ISubList> NewSubList();
// A new cell already has an empty list, and its automatic refresh, hand cursor and border flags
// are on; switch off what a tile does not want.
ComPtr<IFlowCell> NewFlowCell();

// The longest leading piece of text, of whole characters, whose width (measured by width) does
// not exceed maxWidth; rest receives what is left. A first character wider than maxWidth gives
// the empty piece.
std::string SplitLine(const std::string& text, int maxWidth, const std::function<int(const std::string&)>& width,
                      std::string& rest);

}  // namespace qwt::shell::home
