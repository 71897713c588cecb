// The open and save choosers of the main window, behind an interface so that tests can answer
// them. Filters are written as "description|pattern;pattern".
#pragma once

#include <optional>
#include <string>

namespace kvd::packer {

class FileChooser {
 public:
  virtual ~FileChooser() = default;
  // An existing file, or nothing when the user cancels.
  virtual std::optional<std::string> ChooseSource(const std::string& filter) = 0;
  // A name to write, confirmed if the file exists; nothing when the user cancels.
  virtual std::optional<std::string> ChooseTarget(const std::string& filter) = 0;
};

// QFileDialog. The save chooser starts from the name it was last left with.
class QtFileChooser : public FileChooser {
 public:
  std::optional<std::string> ChooseSource(const std::string& filter) override;
  std::optional<std::string> ChooseTarget(const std::string& filter) override;

 private:
  std::string lastTarget_;
};

}  // namespace kvd::packer
