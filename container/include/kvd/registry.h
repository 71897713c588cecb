// A small persistent key/value store standing in for the system registry: hierarchical key paths
// separated by backslashes, a default value (empty name) and named string values per key. Every
// change is written atomically under a lock, so concurrent programs never corrupt it.
//
// The store lives in one directory: $KVD_REGISTRY_ROOT if set, else $XDG_DATA_HOME/kvd/registry
// (default ~/.local/share/kvd/registry).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace kvd {

std::filesystem::path RegistryRoot();

// 1 value read; 0 the value is missing or longer than maxBytes; -1 the key does not exist or the
// store cannot be read.
int RegReadValue(const std::string& key, const std::string& valueName, std::string& value,
                 std::size_t maxBytes = 1023);
// Creates the key and its missing parents, then sets the value. 1 written; 0 the value cannot be
// stored; -1 the store cannot be opened or created.
int RegWriteString(const std::string& key, const std::string& valueName, const std::string& text);
// Creates the key (and parents) if missing, then deletes its named subkey with the subkey's
// values, unless the subkey has subkeys of its own. 1 deleted; 0 not deleted; -1 the store cannot
// be opened or created.
int RegDeleteSubkey(const std::string& key, const std::string& subkey);
// Names of the key's direct subkeys in sorted order; empty when the key does not exist.
std::vector<std::string> RegListSubkeys(const std::string& key);

}  // namespace kvd
