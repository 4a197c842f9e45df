#pragma once
// The form a company manager's callback shows, made the first time the callback needs it: the
// start builds only the window it shows first (the wizard on a first start, else the login
// window), not every dialog a login may come to.
#include <QPointer>

namespace qwt::shell::login {

template <class Form>
class LazyForm {
public:
    // The form, made on the first call. A form deleted since (closed for good) is not made
    // again: the callback answers as it does without a window.
    Form* get() {
        if (!made_) {
            made_ = true;
            form_ = new Form();  // lives as long as the library, as the callbacks' forms always did
        }
        return form_.data();
    }

private:
    bool made_ = false;
    QPointer<Form> form_;
};

}  // namespace qwt::shell::login
