/*
 * Keeps a hierarchical registry of named string values in one text file under a root directory
 * picked from environment variables. Each public call builds a Store, which locks a side file
 * (shared for reads, exclusive for writes), parses the whole file into a sorted map from key path
 * to name/value map, and holds the lock until it is destroyed. Writers change that map, and Save
 * rewrites the whole file while the lock is still held. Key paths are normalized before lookup,
 * and every key's ancestors are entries too, so child listings and subkey checks are prefix scans
 * over the sorted map.
 */
#include "kvd/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "kvd/error.h"
#include "kvd/fileio.h"

namespace kvd {
namespace {

// The store is one text file: "[key path]" lines, each followed by "name=value" lines (the default
// value has the empty name). Line feeds, carriage returns, '%' and '=' in names are
// percent-escaped.
constexpr const char* kStoreFile = "store";
// The lock lives on its own file rather than on the store file, which Save rewrites.
constexpr const char* kLockFile = ".lock";

using Values = std::map<std::string, std::string>;
using Keys = std::map<std::string, Values>;

// With escapeEquals, "a=b%" becomes "a%3Db%25". Only names escape '=', because Parse splits a line
// at its first '='.
std::string Escape(const std::string& text, bool escapeEquals) {
  std::string out;
  for (char c : text) {
    if (c == '%' || c == '\n' || c == '\r' || (escapeEquals && c == '=')) {
      static const char kHex[] = "0123456789ABCDEF";
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

// Only uppercase digits are accepted, matching what Escape writes; anything else gives -1.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%41" gives "A". A '%' without two following hex digits, as in "%4" or "%G1", makes the whole
// text invalid.
std::optional<std::string> Unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = HexValue(text[i + 1]);
    const int low = HexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

// Key paths compare without empty components: "A\\B\\" and "A\\\\B" both name A\B.
std::string Normalize(const std::string& path) {
  std::string out;
  std::stringstream parts(path);
  for (std::string part; std::getline(parts, part, '\\');) {
    if (part.empty()) continue;
    if (!out.empty()) out += '\\';
    out += part;
  }
  return out;
}

// The key and all its ancestors.
void CreateKey(Keys& keys, const std::string& path) {
  // "A\\B\\C" inserts "A", "A\\B" and "A\\B\\C". operator[] leaves keys that already exist, and
  // their values, untouched.
  for (std::size_t pos = path.find('\\'); pos != std::string::npos;
       pos = path.find('\\', pos + 1)) {
    keys[path.substr(0, pos)];
  }
  keys[path];
}

// The empty path is the root, and its empty prefix matches every key.
std::string ChildPrefix(const std::string& path) {
  return path.empty() ? path : path + "\\";
}

// In the sorted map, every descendant of path starts with prefix, so only the first key at or
// after prefix needs checking. For "A" with keys "A" and "A\\B", it finds "A\\B".
bool HasSubkeys(const Keys& keys, const std::string& path) {
  const std::string prefix = ChildPrefix(path);
  const auto next = keys.lower_bound(prefix);
  return next != keys.end() && next->first.compare(0, prefix.size(), prefix) == 0;
}

// Blank lines and lines starting with '#' are skipped. A bad escape, a value line before any
// header, or a line without '=' makes the whole store invalid.
std::optional<Keys> Parse(std::istream& in) {
  Keys keys;
  Values* current = nullptr;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      auto path = Unescape(line.substr(1, line.size() - 2));
      if (!path) return std::nullopt;
      CreateKey(keys, *path);
      current = &keys[*path];
      continue;
    }
    const auto eq = line.find('=');
    if (current == nullptr || eq == std::string::npos) return std::nullopt;
    auto name = Unescape(line.substr(0, eq));
    auto value = Unescape(line.substr(eq + 1));
    if (!name || !value) return std::nullopt;
    (*current)[*name] = *value;
  }
  return keys;
}

// Parse skips the leading '#' line. Map order puts each parent ahead of its children.
std::string Serialize(const Keys& keys) {
  std::string out = "# KVD registry store\n";
  for (const auto& [path, values] : keys) {
    out += "[" + Escape(path, false) + "]\n";
    for (const auto& [name, value] : values) {
      out += Escape(name, true) + "=" + Escape(value, false) + "\n";
    }
  }
  return out;
}

// The store, locked for the lifetime of the object. Every failure to reach it is an Error.
class Store {
 public:
  // The lock is taken before the store is read and is held until the destructor closes its
  // descriptor. A missing store file gives an empty registry, but one that exists and cannot be
  // opened is an Error.
  explicit Store(bool forWriting) : root_(RegistryRoot()) {
    std::error_code error;
    std::filesystem::create_directories(root_, error);
    if (error) throw Error(ErrorCode::kWriteFailed, "cannot create " + root_.string());
    lock_ = ::open((root_ / kLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock_ < 0 || ::flock(lock_, forWriting ? LOCK_EX : LOCK_SH) != 0) {
      throw Error(ErrorCode::kUnreadable, "cannot lock " + root_.string());
    }
    std::ifstream in(root_ / kStoreFile);
    if (!in) {
      if (std::filesystem::exists(root_ / kStoreFile)) {
        throw Error(ErrorCode::kUnreadable, "cannot read " + root_.string());
      }
      return;
    }
    auto keys = Parse(in);
    if (!keys) throw Error(ErrorCode::kDamaged, "the registry store is damaged");
    keys_ = std::move(*keys);
  }
  ~Store() {
    if (lock_ >= 0) ::close(lock_);
  }
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  Keys& keys() { return keys_; }

  // Returns false when writing fails; keys_ keeps the changes in memory.
  bool Save() {
    try {
      const std::string text = Serialize(keys_);
      AtomicFile file(root_ / kStoreFile, 0600);
      file.Write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
      file.Commit();
      return true;
    } catch (const Error&) {
      return false;
    }
  }

 private:
  std::filesystem::path root_;
  int lock_ = -1;
  Keys keys_;
};

}  // namespace

// KVD_REGISTRY_ROOT wins, then XDG_DATA_HOME/kvd/registry, then HOME/.local/share/kvd/registry,
// with "/" standing in for an unset or empty HOME.
std::filesystem::path RegistryRoot() {
  if (const char* root = std::getenv("KVD_REGISTRY_ROOT"); root && *root) return root;
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome && *dataHome) return std::filesystem::path(dataHome) / "kvd/registry";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : "/") / ".local/share/kvd/registry";
}

// Returns -1 when the key is missing or the store cannot be opened, 0 when the name is missing or
// its value is longer than maxBytes, and 1 after copying the value. The empty name reads the
// default value.
int RegReadValue(const std::string& key, const std::string& valueName, std::string& value,
                 std::size_t maxBytes) {
  try {
    Store store(false);
    const auto found = store.keys().find(Normalize(key));
    if (found == store.keys().end()) return -1;
    const auto entry = found->second.find(valueName);
    if (entry == found->second.end() || entry->second.size() > maxBytes) return 0;
    value = entry->second;
    return 1;
  } catch (const Error&) {
    return -1;
  }
}

// Creates the key and its ancestors as needed. Returns 1 after saving, 0 if the save fails, and -1
// if the store cannot be opened.
int RegWriteString(const std::string& key, const std::string& valueName, const std::string& text) {
  try {
    Store store(true);
    const std::string path = Normalize(key);
    CreateKey(store.keys(), path);
    store.keys()[path][valueName] = text;
    return store.Save() ? 1 : 0;
  } catch (const Error&) {
    return -1;
  }
}

// Only an existing, non-empty subkey with no subkeys of its own is erased. A missing parent is
// created and saved even when nothing is erased. The result is 1 only when the erase happened and
// was saved; if the parent existed and nothing could be erased, 0 is returned without writing.
int RegDeleteSubkey(const std::string& key, const std::string& subkey) {
  try {
    Store store(true);
    const std::string parent = Normalize(key);
    const std::string child = Normalize(parent + "\\" + subkey);
    Keys& keys = store.keys();
    const bool created = keys.find(parent) == keys.end();
    CreateKey(keys, parent);
    const bool deletable =
        !Normalize(subkey).empty() && keys.count(child) != 0 && !HasSubkeys(keys, child);
    if (deletable) keys.erase(child);
    if (!created && !deletable) return 0;
    return store.Save() && deletable ? 1 : 0;
  } catch (const Error&) {
    return -1;
  }
}

// Lists direct children only. When the store cannot be opened, the list is empty.
std::vector<std::string> RegListSubkeys(const std::string& key) {
  std::vector<std::string> names;
  try {
    Store store(false);
    const std::string prefix = ChildPrefix(Normalize(key));
    for (auto it = store.keys().lower_bound(prefix);
         it != store.keys().end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
      // For key "A", "A\\B" gives "B", while "A\\B\\C" leaves "B\\C" and is skipped.
      const std::string rest = it->first.substr(prefix.size());
      if (rest.find('\\') == std::string::npos) names.push_back(rest);
    }
  } catch (const Error&) {
  }
  return names;
}

}  // namespace kvd
