#pragma once
#include <memory>
#include <string>

namespace platform {

// The on-screen keyboard of touch devices. Desktop and headless runs have none: Open returns nothing.
class TouchScreenKeyboard {
public:
    enum class Status { Visible, Done, Canceled, LostFocus };

    static inline bool isSupported = false;
    static std::shared_ptr<TouchScreenKeyboard> Open(const std::string& text, int keyboardType, bool autocorrection,
                                                     bool multiline, bool secure, bool alert,
                                                     const std::string& textPlaceholder, int characterLimit) {
        if (!isSupported) return nullptr;
        auto k = std::make_shared<TouchScreenKeyboard>();
        k->text_ = text;
        return k;
    }

    bool visible() const { return status_ == Status::Visible; }
    Status status() const { return status_; }
    const std::string& text() const { return text_; }
    // What the platform reports when the player types and confirms or cancels.
    void SetText(const std::string& t) { text_ = t; }
    void Close(Status how) { status_ = how; }

private:
    std::string text_;
    Status status_ = Status::Visible;
};

}  // namespace platform
