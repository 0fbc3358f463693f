// Session documents written key by key, for tests that need an archive this
// system's encoder would not write (damaged values, song repeats, old files).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "audioengine/session/Session.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

namespace sessionarchive {

// Writes an archive under a chosen class name with whatever keys a test gives.
class KeyWriter : public tarvo::Archivable {
 public:
  KeyWriter(std::string cls, std::function<void(tarvo::KeyedArchiver&)> fn)
      : cls_(std::move(cls)), fn_(std::move(fn)) {}
  std::string className() const override { return cls_; }
  void encodeWithCoder(tarvo::KeyedArchiver& c) const override { fn_(c); }
  bool initWithCoder(tarvo::KeyedUnarchiver&) override { return false; }

 private:
  std::string cls_;
  std::function<void(tarvo::KeyedArchiver&)> fn_;
};

// A Session decoded from an archive holding only the keys `fn` writes.
inline std::shared_ptr<Session> decodeWith(std::function<void(tarvo::KeyedArchiver&)> fn) {
  Session::registerArchiveClasses();
  KeyWriter w("Session", std::move(fn));
  std::string error;
  auto s = Session::unarchive(tarvo::KeyedArchiver::archivedData(w), &error);
  EXPECT_TRUE(s) << error;
  return s;
}

}  // namespace sessionarchive
