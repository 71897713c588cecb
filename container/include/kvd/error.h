// The one error type of the container library. Front ends map its code to their own messages
// and exit statuses; the text is for people and never holds a secret.
#pragma once

#include <stdexcept>
#include <string>

namespace kvd {

enum class ErrorCode {
  kUnreadable,     // a file cannot be opened or read
  kNotDocument,    // a file too short to hold a document
  kWriteFailed,    // a file cannot be created, written or committed
  kDamaged,        // the seal, the trailer or the header's lengths do not hold
  kWrongPassword,  // the password's digest does not match the header's
  kTooLong,        // a password, path or text exceeds the format's limit
  kEncoding,       // text that GBK cannot represent, or bytes that are not GBK
  kBadSetting,     // a setting (KeyPad, registry root) has an unusable value
  kEmptyBody,      // compressing the web archive gave no bytes
};

class Error : public std::runtime_error {
 public:
  Error(ErrorCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
  ErrorCode code() const { return code_; }

 private:
  ErrorCode code_;
};

}  // namespace kvd
