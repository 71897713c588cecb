// Byte streams between codec stages. A stage pushes its output into a ByteSink; sinks throw
// kvd::Error when they cannot take the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kvd {

using ByteSpan = std::span<const std::uint8_t>;

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(ByteSpan bytes) = 0;
};

// Collects everything into memory.
class VectorSink : public ByteSink {
 public:
  void Write(ByteSpan bytes) override { data_.insert(data_.end(), bytes.begin(), bytes.end()); }
  std::vector<std::uint8_t>& data() { return data_; }
  const std::vector<std::uint8_t>& data() const { return data_; }

 private:
  std::vector<std::uint8_t> data_;
};

// Counts the bytes and drops them.
class CountingSink : public ByteSink {
 public:
  void Write(ByteSpan bytes) override { size_ += bytes.size(); }
  std::size_t size() const { return size_; }

 private:
  std::size_t size_ = 0;
};

}  // namespace kvd
