#pragma once
// A balloon tip over the host's balloon functions: shown at a screen point with or without a
// title, hidden on request or when its time-out has run out.
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <string>

namespace qwt::shell::login {

class TBalloonPopup : public QObject {
    Q_OBJECT
public:
    explicit TBalloonPopup(QObject* parent = nullptr);
    ~TBalloonPopup() override;

    // Style 0 with a title; a bare text is shown with style 2.
    void Show(const std::string& text, const std::string& title, int x, int y);
    void Show(const std::string& text, int x, int y);
    void Hide();
    bool Shown() const { return shown_; }

    std::uint8_t Style = 0;
    std::uint8_t Flag = 1;
    std::int32_t Option = 0;
    std::int32_t TimeOut = 5000;  // milliseconds

private:
    void popup(const std::string& text, const std::string& title, int x, int y);
    QTimer timer_;
    bool shown_ = false;
};

}  // namespace qwt::shell::login
