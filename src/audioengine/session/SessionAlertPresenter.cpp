// The process-wide alert presenter pointer.
#include "audioengine/session/SessionAlertPresenter.h"

namespace {
// Keeps one presenter pointer for the process, null until setCurrent stores one, without taking
// ownership of it.
SessionAlertPresenter* gPresenter = nullptr;
}

SessionAlertPresenter* SessionAlertPresenter::current() {
  return gPresenter;
}
void SessionAlertPresenter::setCurrent(SessionAlertPresenter* presenter) {
  gPresenter = presenter;
}
