// stk::StkError: the toolkit's exception, carrying a message and an error type
// (0/1 status and warning, 2 debug, above 2 an error; 5 for invalid
// constructor arguments). Thrown only on the main thread, when an effect is made.
#pragma once

#include <cstdint>
#include <string>

namespace stk {

class StkError {
 public:
  StkError(std::string message, int32_t code) : message_(std::move(message)), code_(code) {}
  virtual ~StkError() = default;
  // Writes a newline, the message and two newlines to the error stream.
  virtual void print() const;
  virtual int32_t errorType() const { return code_; }
  virtual const std::string& errorMessage() const { return message_; }
  virtual const char* messageText() const { return message_.c_str(); }

 private:
  std::string message_;
  int32_t code_;
};

}  // namespace stk
