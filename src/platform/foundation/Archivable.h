// Base of the model objects that write themselves into keyed archives.
//
// An object writes its properties by key in encodeWithCoder and reads them
// back in initWithCoder on a fresh instance made by the factory registered
// under its class name (ArchiveRegistry). initWithCoder answers false when
// the archive cannot make a usable object.
#pragma once

#include <string>

#include "platform/foundation/Value.h"

namespace tarvo {

class KeyedArchiver;
class KeyedUnarchiver;

class Archivable : public Object {
 public:
  // The name recorded in the archive ("$classname").
  virtual std::string className() const = 0;
  virtual void encodeWithCoder(KeyedArchiver& coder) const = 0;
  virtual bool initWithCoder(KeyedUnarchiver& coder) = 0;
};

}  // namespace tarvo
