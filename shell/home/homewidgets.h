#pragma once
// Small controls of the home page: a label that acts as a link (click signal, hover colour).
#include <QColor>
#include <QLabel>

namespace qwt::shell::home {

class TLinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLinkLabel(QWidget* parent, const QColor& normal = QColor(0x33, 0x33, 0x33),
                        const QColor& hover = QColor(0x00, 0x00, 0xFF));
    void SetTextColor(const QColor& c);
    QColor TextColor() const { return current_; }

signals:
    void clicked();

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QColor normal_, hover_, current_;
};

}  // namespace qwt::shell::home
